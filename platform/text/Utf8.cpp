/*
 * Decodes UTF-8 two ways: values keep a leading U+FEFF, because the decoder is told to convert the
 * initial mark instead of skipping it, while whole files lose it through Qt's default decoding.
 */
#include "platform/text/Utf8.h"

#include <QStringDecoder>

namespace platform {

QString fromUtf8(QByteArrayView utf8)
{
    if (!utf8.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(utf8);
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder(utf8);
}

QString fromUtf8File(QByteArrayView utf8)
{
    return QString::fromUtf8(utf8);
}

}  // namespace platform
