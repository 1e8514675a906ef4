#include "platform/text/Characters.h"
#include "platform/text/TextNotice.h"

#include "tests/support/IcuAllocationFailure.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

QStringList g_notices;

void keep(const QString& text)
{
    g_notices << text;
}

QStringList texts(const QList<QStringView>& views)
{
    QStringList out;
    for (const QStringView v : views)
        out << v.toString();
    return out;
}

// When ICU cannot open its break iterator the text is still cut, at code points (a pair
// kept whole), and the notice says why the cut may fall inside a character.
TEST(TextNotice, NoBoundariesFromIcuIsSaidAndTheTextIsCutAtCodePoints)
{
    platform::setTextNotice(&keep);
    g_notices.clear();
    const QString text = QStringLiteral("e\u0301\U0001F600x");
    ASSERT_EQ(platform::characterCount(text), 3);
    EXPECT_TRUE(g_notices.isEmpty());
    {
        testsupport::IcuAllocationFailure failure;
        ASSERT_TRUE(failure.Active());
        const QStringList got = texts(platform::characters(text));
        EXPECT_EQ(got, (QStringList{QStringLiteral("e"), QStringLiteral("\u0301"), QStringLiteral("\U0001F600"),
                                    QStringLiteral("x")}));
        EXPECT_EQ(platform::firstCharacter(text), QStringLiteral("e"));
    }
    ASSERT_FALSE(g_notices.isEmpty());
    for (const QString& notice : g_notices)
        EXPECT_EQ(notice, QStringLiteral("Text: ICU gives no character boundaries (U_MEMORY_ALLOCATION_ERROR); the "
                                         "text is cut at code points"));
    // ICU whole again: whole characters and nothing more said.
    g_notices.clear();
    EXPECT_EQ(platform::characterCount(text), 3);
    EXPECT_TRUE(g_notices.isEmpty());

    // With no notice set the fallback is silent and the same.
    platform::setTextNotice(nullptr);
    testsupport::IcuAllocationFailure failure;
    EXPECT_EQ(platform::characterCount(text), 4);
    EXPECT_TRUE(g_notices.isEmpty());
}

}  // namespace
