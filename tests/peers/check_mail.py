#!/usr/bin/env python3
"""Reads a mail as a strict RFC 5322 reader does and prints what it found as JSON: the
header names in order, the From display name and address (with its local part as the
reader means it, unquoted, and its domain), To, Subject, the MIME headers, the body
decoded from its transfer encoding (base64 of the bytes), the longest line of the raw
message, its longest RFC 2047 encoded word and its longest header line that holds one.
Exits 1, naming the defect, when the parser or any header finds one.

The display name is also given as RFC 2047 decodes it (from_name_rfc2047): the modern
parser keeps the blank between two encoded words of a name, which the RFC drops.

Usage: check_mail.py MESSAGE-FILE
"""
import base64
import email
import email.header
import email.policy
import email.utils
import json
import re
import sys

ENCODED_WORD = re.compile(rb"=\?[^?\s]*\?[bBqQ]\?[^?\s]*\?=")


def main():
    raw = open(sys.argv[1], "rb").read()
    try:
        msg = email.message_from_bytes(raw, policy=email.policy.strict)
        defects = list(msg.defects)
        for name in msg.keys():
            defects += [f"{name}: {d}" for d in msg[name].defects]
        if defects:
            raise ValueError("; ".join(str(d) for d in defects))
        sender = msg["From"].addresses
        if len(sender) != 1:
            raise ValueError("From holds %d addresses" % len(sender))
        body = msg.get_payload(decode=True)
        head = raw.split(b"\n\n", 1)[0]
        raw_from = email.message_from_bytes(raw, policy=email.policy.compat32)["From"]
        phrase = email.utils.parseaddr(raw_from)[0]
        report = {
            "header_names": list(msg.keys()),
            "from_name_rfc2047": str(email.header.make_header(email.header.decode_header(phrase))),
            "longest_encoded_word": max([len(w) for w in ENCODED_WORD.findall(head)] or [0]),
            "longest_encoded_line": max(
                [len(line) for line in head.split(b"\n") if ENCODED_WORD.search(line)] or [0]
            ),
            "from_name": sender[0].display_name,
            "from_address": sender[0].addr_spec,
            "from_local_part": sender[0].username,
            "from_domain": sender[0].domain,
            "to": [a.addr_spec for a in msg["To"].addresses],
            "subject": str(msg["Subject"]),
            "mime_version": str(msg["MIME-Version"]),
            "content_type": msg.get_content_type(),
            "charset": msg.get_content_charset(),
            "transfer_encoding": str(msg["Content-Transfer-Encoding"]),
            "has_date": msg["Date"] is not None and msg["Date"].datetime is not None,
            "body": base64.b64encode(body).decode(),
            "longest_line": max(len(line.rstrip(b"\r")) for line in raw.split(b"\n")),
        }
    except Exception as e:
        print("defect: %s: %s" % (type(e).__name__, e), file=sys.stderr)
        return 1
    json.dump(report, sys.stdout)
    return 0


if __name__ == "__main__":
    sys.exit(main())
