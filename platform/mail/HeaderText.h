#pragma once

#include <QByteArray>
#include <QString>

namespace platform::mail {

// Header fields written from the owner's values as plain text only. A value never becomes
// more than its characters: control characters are dropped (a run of line breaks or tabs
// is one blank), anything that is not short plain ASCII words, or that could be read as an
// encoded word, goes as RFC 2047 encoded words of UTF-8 of at most 75 characters, which
// only this writer makes, and every line is folded within 78 characters (76 for a line
// that holds an encoded word) with a blank starting each continuation line. Fields end in
// a line feed, as the sendmail interface reads them.

// The text a header carries of `text`: control characters dropped, a run of line breaks
// (CR, LF, VT, FF, NEL, U+2028, U+2029) or tabs one blank.
QString headerText(const QString& text);

// Whether `address` is one plain address, local part "@" domain (dot-atoms of ASCII, the
// domain's labels letters, digits and hyphens), that the To header and sendmail's
// argument can carry as they are; a list, a name with an address, a quoted or an
// internationalised address is not.
bool isPlainAddress(const QString& address);

// `localPart` "@" `domain`: the local part as it is where it is a dot-atom, else as a
// quoted-string with its backslashes and double quotes escaped, as an account such as
// CORP\john or john@corp.example must be written: "CORP\\john"@host.
QString mailAddress(const QString& localPart, const QString& domain);

// Whether `address` is one address the From header can carry: a plain one, or one whose
// local part is a quoted-string of printable ASCII and blanks, as mailAddress writes it.
bool isSenderAddress(const QString& address);

// "Name: text", an unstructured field such as Subject.
QByteArray textField(const char* name, const QString& text);

// "Name: display name <address>", or "Name: address" without a display name; the name is
// headerText's without blanks at its ends, and `address` must be a plain address (or, for
// the sender, one isSenderAddress takes).
QByteArray mailboxField(const char* name, const QString& displayName, const QString& address);

}  // namespace platform::mail
