#include "ControlTestSupport.h"

#include "regengine/core/Attachment.h"
#include "regengine/core/Constraint.h"
#include "regengine/core/KeyFilter.h"
#include "regengine/ui/controls/QmCaption.h"
#include "regengine/ui/controls/QmDataHolder.h"
#include "regengine/ui/controls/QmEdit.h"
#include "regengine/ui/controls/QmMaskEdit.h"
#include "regengine/ui/element/ScreenInfo.h"
#include "regengine/ui/graphics/QmFont.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>

using namespace engine;
using namespace controltest;

namespace {

// Counts the value events (0x10) of the element it is attached to.
class ValueEvents : public Attachment {
public:
    ValueEvents() : Attachment(QStringLiteral("values")) {}
    bool ExecuteSelf(Attachable*, quint32 event) override
    {
        if (event == AttachEvent::ValueSet)
            ++count;
        return true;
    }
    std::unique_ptr<Attachment> CreateInstance(const QString&) const override { return nullptr; }
    void ReadParameters(QmStrStream&) override {}
    int count = 0;
};

QLineEdit* lineOf(QmEdit* edit)
{
    return qobject_cast<QLineEdit*>(edit->GetWindow());
}

QmEdit* makeEdit(RecordingPage& page, const char* text)
{
    auto s = line(text);
    return new QmEdit(s, &page, 0);
}

// One key whose text is one whole character, as a keyboard layout or an input method gives it.
void typeCharacter(QWidget* widget, const QString& character)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, character);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, character);
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
}

void typeCharacters(QWidget* widget, const QStringList& characters)
{
    for (const QString& character : characters)
        typeCharacter(widget, character);
}

TEST(Caption, TextIsPlainAndTheLettersAlign)
{
    RecordingPage page;
    auto s = line("CAP1 10 10 200 20 <b>Name</b> & <a href=x>y</a>");
    auto* caption = new QmCaption(s, &page);
    EXPECT_EQ(caption->textFormat(), Qt::PlainText);
    EXPECT_EQ(caption->GetText(), QStringLiteral("<b>Name</b> & <a href=x>y</a>"));
    EXPECT_EQ(caption->GetControlId(), 1);
    EXPECT_EQ(caption->geometry(), QRect(10, 10, 200, 20));
    caption->SetAlignment(u'R', u'T');
    EXPECT_TRUE(caption->alignment() & Qt::AlignRight);
    caption->SetAlignment(u'X', u'C');
    EXPECT_TRUE(caption->alignment() & Qt::AlignRight);
    caption->SetAlignment(u'C', u'T');
    EXPECT_TRUE(caption->alignment() & Qt::AlignHCenter);
    // Clear keeps the text.
    caption->Clear();
    EXPECT_FALSE(caption->GetText().isEmpty());
}

TEST(Caption, SubCaptionTextIsItsFirstHint)
{
    RecordingPage page;
    auto s = line("SUB1 0 0 100 20 Enter your <PRNM> details");
    auto* sub = new QmCaption(s, &page, QmCaption::Kind::SubCaption);
    EXPECT_EQ(sub->GetHint(), QStringLiteral("Enter your <PRNM> details"));
    sub->SetText(QStringLiteral("Later"));
    EXPECT_EQ(sub->GetHint(), QStringLiteral("Enter your <PRNM> details"));
    EXPECT_EQ(sub->GetText(), QStringLiteral("Later"));
}

TEST(Caption, FontColourOrTheDesktopsInContrastMode)
{
    ScreenInfo::SetMetricsSource([] { return ScreenInfo::Metrics{96, 96, true}; });
    ScreenInfo::Instance().Refresh();
    RecordingPage page;
    auto s = line("CAP1 0 0 100 20 Text");
    auto* caption = new QmCaption(s, &page);
    SetFontColor(200, 10, 20);
    auto f = line("red Arial 12 RT");
    QmFont font(f);
    caption->ApplyFont(&font);
    EXPECT_EQ(caption->palette().color(QPalette::WindowText), QColor(200, 10, 20));
    EXPECT_EQ(caption->font().pixelSize(), 16);
    EXPECT_TRUE(caption->alignment() & Qt::AlignRight);
    ScreenInfo::Instance().SetOptions(ScreenInfo::kContrast, 0);
    caption->UpdateColors();
    EXPECT_EQ(caption->palette().color(QPalette::WindowText), QApplication::palette().color(QPalette::WindowText));
}

TEST(HyperLink, DisplayPartShownAddressStoredClickSpaceAndEnter)
{
    RecordingPage page;
    auto s = line("LNK1 10 10 200 20 <i>Our site</i>^https://example.org/a^b");
    auto* link = new QmHyperLink(s, &page);
    auto t = line("LNK2 10 40 200 20 No address");
    auto* plain = new QmHyperLink(t, &page);
    EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    page.show();
    QApplication::setActiveWindow(&page);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    EXPECT_EQ(link->GetText(), QStringLiteral("<i>Our site</i>"));
    EXPECT_EQ(link->textFormat(), Qt::PlainText);
    EXPECT_EQ(link->GetStoredValue(), QStringLiteral("https://example.org/a^b"));
    EXPECT_TRUE(link->GetFlags() & 0x200000);
    EXPECT_EQ(link->focusPolicy(), Qt::TabFocus);

    QTest::mouseClick(link, Qt::LeftButton);
    QTest::keyClick(link, Qt::Key_Space);
    QTest::keyClick(link, Qt::Key_Return);
    QTest::mouseClick(plain, Qt::LeftButton);
    EXPECT_EQ(page.log, (std::vector<std::string>{"LNK1:826:0", "LNK1:826:0", "LNK1:826:0"}));

    link->setFocus();
    EXPECT_TRUE(link->IsFocused());
    EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(0x50, 0x50, 0xFF));
    auto f = line("link Arial 10 LT");
    QmFont font(f);
    link->ApplyFont(&font);
    EXPECT_TRUE(link->font().underline());
    EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(0x50, 0x50, 0xFF));
}

TEST(EditCreation, HeightTextAndFlags)
{
    struct Case {
        const char* line;
        bool multiLine;
        const char* text;
    } const cases[] = {
        {"ED01 0 0 100 24 initial text", false, "initial text"},
        {"ED02 0 0 100 25 two lines", true, "two lines"},
        {"ED03 0 0 100 20 _", false, ""},
        {"ED04 0 0 100 20 __", false, "__"},
        {"ED05 0 0 100 20\r\n", false, ""},
    };
    QmWind::SetDefaultFlags(0x2000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        RecordingPage page;
        QmEdit* edit = makeEdit(page, c.line);
        EXPECT_EQ(edit->IsMultiLine(), c.multiLine);
        EXPECT_EQ(qobject_cast<QPlainTextEdit*>(edit->GetWindow()) != nullptr, c.multiLine);
        EXPECT_EQ(edit->GetText(), QString::fromLatin1(c.text));
        EXPECT_EQ(edit->GetFlags(), 0x2000u);
    }
    QmWind::SetDefaultFlags(0);
    RecordingPage page;
    auto s = line("ED06 0 0 100 20 x");
    auto* first = new QmEdit(s, &page, QmEdit::kGroupStart);
    EXPECT_TRUE(first->IsGroupStart());
    EXPECT_TRUE(lineOf(first)->hasFrame());
}

// Typed keys, pastes, drops and input-method text all pass the character set and the length
// limit; what the program sets is never cut.
// An edit of `line` on a shown page, constrained by `rule` (the rest of a CONSTRAINT line)
// and given the focus; the constraint is taken off before either goes.
struct ConstrainedEdit {
    ConstrainedEdit(const char* line, const QString& rule)
        : stream(rule), constraint(stream), edit(makeEdit(page, line))
    {
        edit->SetConstraint(&constraint);
        page.show();
        edit->GetWindow()->setFocus();
    }
    ~ConstrainedEdit() { edit->SetConstraint(nullptr); }
    RecordingPage page;
    QmStrStream stream;
    Constraint constraint;
    QmEdit* edit;
};

TEST(EditFilter, EveryWayInPassesTheSameFilter)
{
    RecordingPage page;
    QmEdit* edit = makeEdit(page, "CITY 0 0 100 20 _");
    QmStrStream rule(QStringLiteral("City 0x40 0 6\na-z \\"));
    Constraint city(rule);
    edit->SetConstraint(&city);
    EXPECT_EQ(edit->GetLengthLimit(), 6);
    ValueEvents events;
    edit->Attach(&events, AttachEvent::ValueSet);
    page.show();
    QLineEdit* widget = lineOf(edit);
    widget->setFocus();
    MessageRecorder sink;

    QTest::keyClicks(widget, QStringLiteral("ab1c"));
    EXPECT_EQ(edit->GetText(), QStringLiteral("abc"));
    EXPECT_EQ(events.count, 3);
    EXPECT_EQ(sink.beeps, (std::vector<unsigned>{platform::mb::IconHand}));

    QGuiApplication::clipboard()->setText(QStringLiteral(" d#e"));
    QTest::keyClick(widget, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->GetText(), QStringLiteral("abc de"));
    // The refused "#" beeps; past six characters typing stops.
    QTest::keyClick(widget, Qt::Key_Z);
    EXPECT_EQ(edit->GetText(), QStringLiteral("abc de"));
    EXPECT_EQ(sink.beeps.size(), 3u);

    // Keyboard cut and undo change the text as characters of their own do: each is
    // followed by the value event.
    const int before = events.count;
    widget->setSelection(4, 2);
    QTest::keyClick(widget, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(edit->GetText(), QStringLiteral("abc "));
    QTest::keyClick(widget, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(edit->GetText(), QStringLiteral("abc de"));
    EXPECT_EQ(events.count, before + 2);
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(widget, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->GetText(), QStringLiteral("abc de"));
    EXPECT_EQ(events.count, before + 3) << "an empty paste is reported too";

    widget->setText(QStringLiteral("ab"));
    widget->setCursorPosition(2);
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("x9y"));
    QCoreApplication::sendEvent(widget, &commit);
    EXPECT_EQ(edit->GetText(), QStringLiteral("abxy"));

    QMimeData data;
    data.setText(QStringLiteral("1q"));
    QDropEvent drop(QPointF(90, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Outside a real drag the application holds drops back, so the widget gets it directly.
    static_cast<QObject*>(widget)->event(&drop);
    EXPECT_EQ(edit->GetText(), QStringLiteral("abxyq"));

    edit->SetText(QStringLiteral("a longer value than six"));
    EXPECT_EQ(edit->GetText(), QStringLiteral("a longer value than six"));
    edit->SetConstraint(nullptr);
}

// The limit counts whole characters: a pair or a letter with its vowel sign takes one place,
// and one that does not fit is refused whole, typed or pasted; a paste keeps the whole
// characters that fit.
TEST(EditFilter, TheLimitCountsWholeCharacters)
{
    const QString a39(39, u'a');
    const QString emoji = QString::fromUtf16(u"\U0001F631");
    const QString ki = QString::fromUtf16(u"\u0915\u093F");
    const QString ra = QString::fromUtf16(u"\u0930");
    const QString na = QString::fromUtf16(u"\u0923");
    struct Case {
        const char* name;
        int limit;
        QString before;
        QStringList typed;  // one whole character a key
        bool paste;
        QString after;
        size_t beeps;
    } const cases[] = {
        {"an emoji typed into the last place", 40, a39, {emoji, "b"}, false, a39 + emoji, 1},
        {"an emoji pasted into the last place", 40, a39, {emoji, "b"}, true, a39 + emoji, 1},
        {"a name of three characters typed into three places", 3, "", {ki, ra, na}, false, ki + ra + na, 0},
        {"and pasted", 3, "", {ki, ra, na}, true, ki + ra + na, 0},
        {"a vowel sign typed after its letter joins it", 3, "", {"\u0915", "\u093F", ra, na}, false, ki + ra + na, 0},
        {"a paste keeps the whole characters that fit", 3, "", {"a", "b", emoji, "c"}, true, "ab" + emoji, 1},
        {"a letter and its mark pasted into the last place", 2, "a", {"e\u0301", "x"}, true, "ae\u0301", 1},
        {"no place left for a pair", 3, "abc", {emoji}, false, "abc", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConstrainedEdit name("NAME 0 0 200 20 _", QStringLiteral("Name 0 0 %1").arg(c.limit));
        QmEdit* edit = name.edit;
        QLineEdit* widget = lineOf(edit);
        widget->setText(c.before);
        widget->setCursorPosition(int(c.before.size()));
        MessageRecorder sink;
        if (c.paste) {
            QGuiApplication::clipboard()->setText(c.typed.join(QString()));
            QTest::keyClick(widget, Qt::Key_V, Qt::ControlModifier);
        } else {
            typeCharacters(widget, c.typed);
        }
        EXPECT_EQ(edit->GetText(), c.after);
        EXPECT_EQ(sink.beeps, std::vector<unsigned>(c.beeps, platform::mb::Ok));
    }
}

// The line edit holds at most 32767 units whatever the limit; a character that would pass
// that is refused whole, never cut to half a pair.
TEST(EditFilter, TheWidgetsUnitCapRefusesACharacterWhole)
{
    RecordingPage page;
    QmEdit* edit = makeEdit(page, "NOTE 0 0 200 20 _");
    page.show();
    QLineEdit* widget = lineOf(edit);
    widget->setFocus();
    const QString full(widget->maxLength() - 1, u'a');
    widget->setText(full);
    widget->setCursorPosition(int(full.size()));
    MessageRecorder sink;
    typeCharacter(widget, QString::fromUtf16(u"\U0001F631"));
    EXPECT_EQ(edit->GetText(), full);
    EXPECT_EQ(sink.beeps, std::vector<unsigned>{platform::mb::Ok});
    typeCharacter(widget, QStringLiteral("b"));
    EXPECT_EQ(edit->GetText(), full + u'b');
}

// A set of 8-bit characters never takes a character past U+00FF, whatever its low byte: a
// Cyrillic letter whose low byte is a digit, an emoji whose low surrogate's is.
TEST(EditFilter, ACharacterSetRefusesCharactersPastItsTableWhole)
{
    ConstrainedEdit phone("PHON 0 0 200 20 _", QStringLiteral("Phone 0x40 0 20\n0-9 \\ -"));
    QmEdit* edit = phone.edit;
    QLineEdit* widget = lineOf(edit);
    MessageRecorder sink;
    typeCharacters(widget, {"5", "5", "5", "-", "\u0430", "\u0431", "\u0432"});
    EXPECT_EQ(edit->GetText(), QStringLiteral("555-"));
    typeCharacters(widget, {QString::fromUtf16(u"\U0001F631"), "1"});
    EXPECT_EQ(edit->GetText(), QStringLiteral("555-1"));
    QGuiApplication::clipboard()->setText(QString::fromUtf16(u"2\U0001F6313 \u0430"));
    QTest::keyClick(widget, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->GetText(), QStringLiteral("555-123 "));
    EXPECT_EQ(sink.beeps, std::vector<unsigned>(6, platform::mb::IconHand));
}

TEST(EditFilter, WithoutACharacterSetEveryCharacterGoesIn)
{
    RecordingPage page;
    QmEdit* edit = makeEdit(page, "NOTE 0 0 200 60 _");
    page.show();
    auto* box = qobject_cast<QPlainTextEdit*>(edit->GetWindow());
    ASSERT_NE(box, nullptr);
    box->setFocus();
    QTest::keyClicks(box, QStringLiteral("a#1"));
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClicks(box, QStringLiteral("b"));
    QTest::keyClick(box, Qt::Key_Backspace);
    EXPECT_EQ(edit->GetText(), QStringLiteral("a#1\n"));
    QGuiApplication::clipboard()->setText(QStringLiteral("x\r\ny"));
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->GetText(), QStringLiteral("a#1\nx\ny"));
}

// A keyboard sends a letter and its mark, or an emoji and its skin tone, as two keys. When
// the first is refused, the second goes with it, beeping no more, instead of joining the
// character before into one nobody typed; the next key that starts a character of its own is
// judged afresh, and so is any key once the caret has moved.
TEST(EditFilter, AKeyThatJoinsARefusedCharacterGoesWithIt)
{
    const QString thumb = QString::fromUtf16(u"\U0001F44D");
    const QString tone = QString::fromUtf16(u"\U0001F3FD");
    struct Case {
        const char* name;
        const char* rule;
        QStringList typed;  // one code point a key
        QString after;
        std::vector<unsigned> beeps;
    } const cases[] = {
        {"an acute after the e the limit refuses",
         "Name 0 0 4",
         {"R", "e", "n", "e", "e", "\u0301"},
         "Rene",
         {platform::mb::Ok}},
        {"a vowel sign after the consonant the limit refuses",
         "Name 0 0 2",
         {"\u0915", "\u092E", "\u0932", "\u093E"},
         "\u0915\u092E",
         {platform::mb::Ok}},
        {"a skin tone after the thumb the limit refuses", "Name 0 0 1", {"a", thumb, tone}, "a", {platform::mb::Ok}},
        {"two marks after the letter the set refuses, then a letter",
         "City 0x40 0 0\na-z",
         {"a", "\u00DF", "\u0301", "\u0323", "b"},
         "ab",
         {platform::mb::IconHand}},
        {"a mark after the refused mark's letter is refused too",
         "Name 0 0 2",
         {"a", "b", "c", "\u0301", "\u0301"},
         "ab",
         {platform::mb::Ok}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConstrainedEdit name("NAME 0 0 200 20 _", QString::fromUtf8(c.rule));
        MessageRecorder sink;
        typeCharacters(name.edit->GetWindow(), c.typed);
        EXPECT_EQ(name.edit->GetText(), c.after);
        EXPECT_EQ(sink.beeps, c.beeps);
    }

    // Once the caret moves, a mark is judged where it lands.
    ConstrainedEdit name("NAME 0 0 200 20 _", QStringLiteral("Name 0 0 4"));
    QLineEdit* widget = lineOf(name.edit);
    MessageRecorder sink;
    typeCharacters(widget, {"R", "e", "n", "e", "e"});
    widget->setCursorPosition(1);
    typeCharacter(widget, QStringLiteral("\u0301"));
    EXPECT_EQ(name.edit->GetText(), QStringLiteral("R\u0301ene"));
}

// A paste is one edit: each character is judged against the text it would make (a mark joins
// the letter before it, the text after the caret counts) and what is taken goes in at once,
// so one undo takes it back. Attachments on the value still see it grow a character at a
// time, and once more for the paste.
TEST(EditFilter, APasteIsOneEdit)
{
    class Values : public ValueEvents {
    public:
        bool ExecuteSelf(Attachable* element, quint32 event) override
        {
            if (event == AttachEvent::ValueSet)
                seen << static_cast<QmEdit*>(element)->GetText();
            return true;
        }
        QStringList seen;
    };
    for (const bool multiLine : {false, true}) {
        SCOPED_TRACE(multiLine ? "multi-line" : "one line");
        ConstrainedEdit note(multiLine ? "NOTE 0 0 200 60 _" : "NOTE 0 0 200 20 _", QStringLiteral("Note 0 0 6"));
        QmEdit* edit = note.edit;
        QWidget* widget = edit->GetWindow();
        edit->SetText(QStringLiteral("abcd"));
        edit->SetSel(2, 2);
        MessageRecorder sink;
        QGuiApplication::clipboard()->setText(QStringLiteral("x\u0301yz"));
        QTest::keyClick(widget, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(edit->GetText(), QStringLiteral("abx\u0301ycd"));
        EXPECT_EQ(sink.beeps, std::vector<unsigned>{platform::mb::Ok});
        QTest::keyClick(widget, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(edit->GetText(), QStringLiteral("abcd"));

        Values values;
        edit->Attach(&values, AttachEvent::ValueSet);
        edit->SetSel(2, 2);
        values.seen.clear();
        QTest::keyClick(widget, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(edit->GetText(), QStringLiteral("abx\u0301ycd"));
        EXPECT_EQ(values.seen, (QStringList{QStringLiteral("abx\u0301cd"), QStringLiteral("abx\u0301ycd"),
                                            QStringLiteral("abx\u0301ycd")}));
    }
}

// Controls have no place in a value, C1 ones as little as C0 ones; a no-break space is kept
// as itself, in a multi-line edit too, so the set that took it still passes the value.
TEST(EditFilter, ControlsGoAndANoBreakSpaceStays)
{
    ConstrainedEdit note("NOTE 0 0 200 60 _", QStringLiteral("Note 0x40 0 0\na-z \u00A0"));
    QmEdit* edit = note.edit;
    QWidget* widget = edit->GetWindow();
    MessageRecorder sink;
    typeCharacters(widget, {"a", "b", "\u00A0", "c", "\u0085", "d"});
    QGuiApplication::clipboard()->setText(QStringLiteral("e\u0085\u009F\u007Ff"));
    QTest::keyClick(widget, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->GetText(), QStringLiteral("ab\u00A0cdef"));
    EXPECT_TRUE(sink.beeps.empty());
    EXPECT_TRUE(note.constraint.Validate(edit->GetValue(), nullptr));
    EXPECT_TRUE(sink.boxes.empty());
}

TEST(EditNotifications, KeyReleaseAndLeavingTheEdit)
{
    RecordingPage page;
    QmEdit* edit = makeEdit(page, "NAME 0 0 100 20 Smith");
    QmEdit* other = makeEdit(page, "OTHR 0 30 100 20 _");
    page.show();
    QApplication::setActiveWindow(&page);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    lineOf(edit)->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(lineOf(edit)->selectedText(), QStringLiteral("Smith"));
    QTest::keyClick(lineOf(edit), Qt::Key_End);
    lineOf(other)->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(lineOf(edit)->hasSelectedText());
    EXPECT_EQ(page.log, (std::vector<std::string>{"NAME:1008:0", "NAME:1007:0"}));
}

TEST(MaskEdit, KeysPasteAndThePicture)
{
    QmStrStream maskRule(QStringLiteral("Phone 0x20000 000-000-0000 SSS-SSS-SSSS"));
    MaskConstraint phone(maskRule);
    QmStrStream plainRule(QStringLiteral("Plain 0 0 0"));
    Constraint plain(plainRule);
    RecordingPage page;
    auto s = line("PHON 0 0 120 20 _");
    auto* edit = new QmMaskEdit(s, &page, 0);
    page.show();
    QLineEdit* widget = lineOf(edit);
    widget->setFocus();
    // Without a mask nothing is taken; another kind of constraint is no mask.
    QTest::keyClicks(widget, QStringLiteral("12"));
    EXPECT_EQ(edit->GetText(), QString());
    edit->SetConstraint(&plain);
    EXPECT_EQ(edit->GetKeyFilter(), nullptr);

    edit->SetConstraint(&phone);
    edit->SetTextNotify(QString());
    EXPECT_EQ(edit->GetText(), QStringLiteral("   -   -    "));
    EXPECT_EQ(edit->GetValue(), QString()) << "the untouched picture reads as empty";
    widget->setCursorPosition(0);
    // The "x" fits neither the dash nor the digit after it; the "1" puts the dash in.
    QTest::keyClicks(widget, QStringLiteral("555x123"));
    EXPECT_EQ(edit->GetText(), QStringLiteral("555-123-    "));
    EXPECT_EQ(widget->cursorPosition(), 7);

    QTest::keyClick(widget, Qt::Key_Backspace);
    EXPECT_EQ(edit->GetText(), QStringLiteral("555-12 -    "));
    EXPECT_EQ(widget->cursorPosition(), 6);
    widget->setCursorPosition(0);
    QTest::keyClick(widget, Qt::Key_Backspace);
    EXPECT_EQ(widget->cursorPosition(), 0);
    QTest::keyClick(widget, Qt::Key_Delete);
    EXPECT_EQ(edit->GetText(), QStringLiteral(" 55-12 -    "));
    // Undo would bring back a text the filter never saw.
    QTest::keyClick(widget, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(edit->GetText(), QStringLiteral(" 55-12 -    "));

    QGuiApplication::clipboard()->setText(QStringLiteral("5551234567"));
    widget->setCursorPosition(0);
    QTest::keyClick(widget, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->GetText(), QStringLiteral("555-123-4567"));
    EXPECT_EQ(edit->GetValue(), QStringLiteral("555-123-4567"));

    edit->SetTextNotify(QStringLiteral("555-123-45678-9"));
    EXPECT_EQ(edit->GetText(), QStringLiteral("555-123-4567"));
}

// Each position takes one whole character: a letter with its vowel sign, a character outside
// the Basic Multilingual Plane; Backspace and Delete put the picture back over whole ones.
TEST(MaskEdit, EachPositionTakesAWholeCharacter)
{
    const QString ki = QString::fromUtf16(u"\u0915\u093F");
    const QString ra = QString::fromUtf16(u"\u0930");
    const QString na = QString::fromUtf16(u"\u0923");
    QmStrStream threeRule(QStringLiteral("Three 0 AAA SSS"));
    MaskConstraint three(threeRule);
    QmStrStream sixRule(QStringLiteral("Six 0 AAAAAA SSSSSS"));
    MaskConstraint six(sixRule);
    RecordingPage page;
    auto s = line("NAME 0 0 120 20 _");
    auto* edit = new QmMaskEdit(s, &page, 0);
    edit->SetConstraint(&three);
    edit->SetTextNotify(QString());
    page.show();
    QLineEdit* widget = lineOf(edit);
    widget->setFocus();
    widget->setCursorPosition(0);

    typeCharacters(widget, {ki, ra, na});
    EXPECT_EQ(edit->GetText(), ki + ra + na);
    EXPECT_TRUE(three.Validate(edit->GetValue(), nullptr));
    // The caret stays on the last position, after the first two characters.
    EXPECT_EQ(widget->cursorPosition(), 3);
    QTest::keyClick(widget, Qt::Key_Backspace);
    EXPECT_EQ(edit->GetText(), ki + u' ' + na);
    EXPECT_EQ(widget->cursorPosition(), 2);
    widget->setCursorPosition(0);
    QTest::keyClick(widget, Qt::Key_Delete);
    EXPECT_EQ(edit->GetText(), QStringLiteral("  ") + na);

    QGuiApplication::clipboard()->setText(ki + ra + na);
    widget->setCursorPosition(0);
    QTest::keyClick(widget, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->GetText(), ki + ra + na);
    // A set text longer than the mask is cut to three whole characters.
    edit->SetTextNotify(ki + ra + na + na);
    EXPECT_EQ(edit->GetText(), ki + ra + na);

    edit->SetConstraint(&six);
    edit->SetTextNotify(QString());
    widget->setCursorPosition(0);
    typeCharacters(widget, {QString::fromUtf16(u"\U00020BB7"), QString::fromUtf16(u"\u7530")});
    EXPECT_EQ(edit->GetText(), QString::fromUtf16(u"\U00020BB7\u7530    "));
    EXPECT_EQ(widget->cursorPosition(), 3);
}

TEST(DataHolder, ValueWithoutAWindow)
{
    struct Case {
        const char* line;
        const char* value;
    } const cases[] = {
        {"HOLD   kept as written  \r\n", "kept as written  "},
        {"HOLD _\n", ""},
        {"HOLD __\n", "__"},
    };
    for (const Case& c : cases) {
        RecordingPage page;
        auto s = line(c.line);
        auto* holder = new QmDataHolder(s, &page);
        EXPECT_EQ(holder->GetValue(), QString::fromLatin1(c.value)) << c.line;
        holder->SetText(QStringLiteral("window text"));
        EXPECT_EQ(holder->GetValue(), QString::fromLatin1(c.value));
        EXPECT_EQ(holder->GetWindow(), nullptr);
        QmStrStream rule(QStringLiteral("R 1 0 0"));
        Constraint required(rule);
        holder->SetConstraint(&required);
        EXPECT_TRUE(holder->Validate());
        holder->SetTextNotify(QStringLiteral("set"));
        EXPECT_EQ(holder->GetValue(), QStringLiteral("set"));
    }
}

}  // namespace
