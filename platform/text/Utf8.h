#pragma once

#include <QByteArrayView>
#include <QString>

namespace platform {

// Qt's QString::fromUtf8 takes a U+FEFF at the start for a byte-order mark and drops it, so
// a value beginning with one would not read back as it was written. A value keeps every
// character; only the start of a whole file or stream is a signature.

// The UTF-8 value `utf8` as it is, a leading U+FEFF kept (null is empty; a bad sequence
// becomes U+FFFD, as QString::fromUtf8 does).
QString fromUtf8(QByteArrayView utf8);
// The whole UTF-8 file or stream `utf8`, without the byte-order mark it may start with.
QString fromUtf8File(QByteArrayView utf8);

}  // namespace platform
