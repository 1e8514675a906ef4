#pragma once

// A mail as GMime's parser reads it, for tests that hold the composer to a second reader
// beside Python's strict one (RecordingSendmail::Read).

#include <QByteArray>
#include <QString>

namespace testsupport {

struct GMimeRead {
    bool parsed = false;
    QString address;      // From's one mailbox, as written
    QString localPart;    // its local part as a quoted-string means it
    QString displayName;  // From's display name, its encoded words decoded
    QString subject;      // decoded
};

GMimeRead readByGMime(const QByteArray& message);

}  // namespace testsupport
