/*
 * Checks the two UTF-8 decoders. fromUtf8 keeps every U+FEFF as a character, while fromUtf8File
 * drops only a first one as the file's signature. A bad or cut-short sequence after the mark
 * decodes the same way in both, and empty input gives an empty string.
 */
#include "platform/text/Utf8.h"

#include <gtest/gtest.h>

namespace {

// A value's bytes decode to every character they hold; only a whole file's first U+FEFF is
// its signature.
TEST(Utf8, AValueKeepsItsLeadingFeffAndAFileDropsItsSignature)
{
    const struct Case {
        const char* name;
        QByteArray utf8;
        QString value;
        QString file;
    } cases[] = {
        {"plain text", "abc", QStringLiteral("abc"), QStringLiteral("abc")},
        {"a leading U+FEFF", "\xEF\xBB\xBFxyz", QStringLiteral("\uFEFFxyz"), QStringLiteral("xyz")},
        {"a U+FEFF alone", "\xEF\xBB\xBF", QStringLiteral("\uFEFF"), QString()},
        {"two of them", "\xEF\xBB\xBF\xEF\xBB\xBF", QStringLiteral("\uFEFF\uFEFF"), QStringLiteral("\uFEFF")},
        {"one inside", "a\xEF\xBB\xBF", QStringLiteral("a\uFEFF"), QStringLiteral("a\uFEFF")},
        {"a bad byte after the mark", "\xEF\xBB\xBF\xFF", QStringLiteral("\uFEFF\uFFFD"), QStringLiteral("\uFFFD")},
        {"a sequence cut short after the mark", "\xEF\xBB\xBF\xE6\x97",
         QStringLiteral("\uFEFF") + QString::fromUtf8("\xE6\x97"), QString::fromUtf8("\xE6\x97")},
        {"nothing", QByteArray(), QString(), QString()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::fromUtf8(c.utf8), c.value) << c.name;
        EXPECT_EQ(platform::fromUtf8File(c.utf8), c.file) << c.name;
    }
    // The cast selects the const char* overload, so a null pointer is tested as an input of its
    // own rather than as an empty QByteArray.
    EXPECT_EQ(platform::fromUtf8(static_cast<const char*>(nullptr)), QString());
}

}  // namespace
