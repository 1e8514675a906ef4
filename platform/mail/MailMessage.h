#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace platform::mail {

// The whole message as the sendmail program reads it: From (the name as display name of
// `senderAddress`), To, Subject, Date (`now`), Message-Id and the MIME headers of UTF-8
// plain text, written by HeaderText from the values as plain text only, then the body as
// GMime encodes it: 7bit when every line is short printable ASCII, else quoted-printable,
// so no line grows past 78 characters and the body decodes to exactly `body`. False, with
// `error` saying why, when the recipient is not one plain address or the sender not one
// address (isSenderAddress).
bool composeMessage(const QString& senderName, const QString& senderAddress, const QString& recipient,
                    const QString& subject, const QByteArray& body, const QDateTime& now, QByteArray& message,
                    QString* error = nullptr);

// UTF-8 text as it is (null is empty), a U+FEFF at the start of a name or a subject kept.
QString utf8Text(const char* utf8);

// The local account's address, as the mail system would write it: the user name (quoted
// where it is not a dot-atom, as a winbind CORP\john or an SSSD john@corp.example is), "@"
// and the host's mail name (/etc/mailname, else the host name).
QString senderAddress();

// The program the layer runs: $OVEX_SENDMAIL when set, else /usr/sbin/sendmail.
QString sendmailProgram();

}  // namespace platform::mail
