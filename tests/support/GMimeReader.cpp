// GLib's headers come before Qt's, whose "signals" keyword they use as a name.
#include <gmime/gmime.h>

#include "tests/support/GMimeReader.h"

#include <QStringDecoder>

namespace testsupport {

namespace {

// GMime's UTF-8 as it is: QString::fromUtf8 would drop a U+FEFF at the start.
QString text(const char* utf8)
{
    // Decodes one buffer statelessly; ConvertInitialBom keeps a leading U+FEFF as a character, and
    // a null pointer from GMime reads as an empty string.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder(QByteArrayView(utf8 != nullptr ? utf8 : ""));
}

}  // namespace

GMimeRead readByGMime(const QByteArray& message)
{
    // GMime is initialized once per process, on the first call, when the static's initializer
    // runs.
    static const bool initialized = [] {
        g_mime_init();
        return true;
    }();
    (void)initialized;
    GMimeRead read;
    GMimeStream* stream = g_mime_stream_mem_new_with_buffer(message.constData(), size_t(message.size()));
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    GMimeMessage* parsed = g_mime_parser_construct_message(parser, nullptr);
    if (parsed != nullptr) {
        read.parsed = true;
        InternetAddressList* from = g_mime_message_get_from(parsed);
        // Only a From of exactly one mailbox fills address and display name; a group or several
        // addresses leave both empty.
        if (internet_address_list_length(from) == 1 &&
            INTERNET_ADDRESS_IS_MAILBOX(internet_address_list_get_address(from, 0))) {
            InternetAddress* mailbox = internet_address_list_get_address(from, 0);
            read.address = text(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(mailbox)));
            read.displayName = text(internet_address_get_name(mailbox));
        }
        read.subject = text(g_mime_message_get_subject(parsed));
        g_object_unref(parsed);
    }
    g_object_unref(parser);
    g_object_unref(stream);
    // The local part is all before the last '@', or the whole address when it has none; a quoted
    // one drops its quotes and each backslash keeps the character after it, so "a\"b" in quotes
    // gives a"b.
    const QString local = read.address.left(read.address.lastIndexOf(u'@'));
    if (local.size() >= 2 && local.startsWith(u'"') && local.endsWith(u'"')) {
        for (qsizetype i = 1; i + 1 < local.size(); ++i) {
            if (local[i] == u'\\')
                ++i;
            read.localPart += local[i];
        }
    } else {
        read.localPart = local;
    }
    return read;
}

}  // namespace testsupport
