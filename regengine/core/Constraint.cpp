/*
 * Reads field constraints from script text, checks typed text against them, and shows a message
 * box for the first rule that fails. Validate checks the rules in this order: required, minimum
 * length, maximum length, then either the e-mail form, the character set, or the first letter or
 * digit rule the flags select. Constraints are kept in one static list: Register adds to it, Find
 * searches it by name, and DeleteAll empties it. Every message passes through ReportError, which
 * counts errors against an optional limit. A set quiet bit silences all messages, and
 * MaskConstraint tests text against a KeyFilter built from its mask and picture.
 */
#include "regengine/core/Constraint.h"

#include "regengine/core/CharacterClass.h"
#include "regengine/core/KeyFilter.h"
#include "regengine/core/QmStrStream.h"
#include "regengine/core/ScriptReading.h"
#include "regengine/core/StringTableMgr.h"

#include "platform/text/Characters.h"
#include "platform/text/CodePoints.h"
#include "platform/text/Cut.h"
#include "platform/text/Format.h"
#include "platform/ui/Ui.h"

#include <QStringList>

namespace engine {

namespace {

// Bit 1 silences every message of this file; it is written and read only through
// SetConstraintQuietFlags and ConstraintQuietFlags.
quint32 g_quietFlags = 0;

QmList<Constraint*>& constraintList()
{
    // A function-local static, so the list is built on first use and shared by every constraint.
    static QmList<Constraint*> list;
    return list;
}

// A refused character as a message names it: itself, or when none of it would be seen, its
// code points as "U+000D U+000A", so the user is never told of an empty "''".
QString characterForMessage(QStringView character)
{
    QStringList points;
    qsizetype units = 0;
    for (qsizetype at = 0; at < character.size(); at += units) {
        const char32_t c = platform::codePointAt(character, at, units);
        // A single visible code point is enough to show the character as it stands.
        if (!platform::isInvisible(c))
            return character.toString();
        // For example, a carriage return gives 13, written in base 16, four digits wide,
        // zero-padded and upper-cased: "U+000D".
        points << QStringLiteral("U+%1").arg(uint(c), 4, 16, QChar(u'0')).toUpper();
    }
    return points.join(u' ');
}

bool quiet()
{
    return (g_quietFlags & 1) != 0;
}

// The set line is read with a limit of 256, and the set text is passed to cutText with a limit of
// 512.
constexpr qsizetype kCharSetLineLimit = 256;
constexpr qsizetype kCharSetTextLimit = 512;

QString requiredCaption()
{
    return ConstraintText(2, QStringLiteral("Required"));
}

}  // namespace

// Passes the English text, the message number and the CNST tag to GetTableString.
QString ConstraintText(qint32 n, const QString& english)
{
    return GetTableString(english, n, FourCC("CNST"));
}

// The script holds a name word, hex flags, a minimum and a maximum, and then a set line only when
// the CharSet flag is on.
Constraint::Constraint(QmStrStream& script)
{
    ReadNameAndFlags(script);
    qint32 minimum = 0;
    qint32 maximum = 0;
    if (!script.readInt(minimum))
        minimum = 0;
    if (!script.readInt(maximum))
        maximum = 0;
    // With both reads failed, this gives a minimum of 0 and the default maximum.
    SetLengths(minimum, maximum);
    if (flags_ & ConstraintFlag::CharSet) {
        // A failed length read leaves the stream's state set, so it is cleared before the set line
        // is read.
        if (!script.good())
            script.clear();
        SkipScriptBlanks(script);
        QString set;
        ReadScriptLine(script, set, kCharSetLineLimit);
        SetCharSet(set);
    }
}

Constraint::~Constraint() = default;

void Constraint::ReadNameAndFlags(QmStrStream& script)
{
    QString name;
    // A failed read keeps the name and the flags already held.
    if (script.readWord(name))
        name_ = name;
    quint32 flags = 0;
    if (script.readHex(flags))
        flags_ = flags;
}

void Constraint::SetLengths(qint32 minimum, qint32 maximum)
{
    // For example, SetLengths(-3, 0) gives a minimum of 0 and a maximum of kDefaultMaxLength.
    minLength_ = qMax(0, minimum);
    maxLength_ = maximum > 0 ? maximum : kDefaultMaxLength;
}

QString Constraint::LabelText(const QString* label)
{
    return label != nullptr ? *label : QString();
}

// Lengths count whole characters, as the messages say: a letter with its vowel sign or an
// emoji is one, however many units it takes.
bool Constraint::Validate(const QString& text, const QString* label)
{
    // The maximum is checked against the untrimmed count n; required and minimum use the trimmed
    // count m. For example, "  ab " without NoTrim gives n = 5 and m = 2.
    const qsizetype n = platform::characterCount(text);
    const QString trimmed = (flags_ & ConstraintFlag::NoTrim) ? text : text.trimmed();
    const qsizetype m = platform::characterCount(trimmed);

    if ((flags_ & ConstraintFlag::Required) && m == 0) {
        if (label != nullptr)
            ReportError(platform::formatText(ConstraintText(18, QStringLiteral("Please enter your %s.")), *label),
                        requiredCaption());
        else
            ReportError(ConstraintText(1, QStringLiteral("The selected field must be filled in.")), requiredCaption());
        return false;
    }
    // Empty text passes this check, so an empty field fails only when it is required.
    if (minLength_ > 0 && m > 0 && m < minLength_) {
        ReportError(platform::formatText(ConstraintText(4, QStringLiteral("The selected field must have a length of "
                                                                          "at least %ld.")),
                                         long(minLength_)),
                    ConstraintText(3, QStringLiteral("Minimum Length")));
        return false;
    }
    if (n > maxLength_) {
        ReportError(platform::formatText(ConstraintText(6, QStringLiteral("The selected field can only hold %ld "
                                                                          "characters.")),
                                         long(maxLength_)),
                    ConstraintText(5, QStringLiteral("Maximum Length")));
        return false;
    }
    // The e-mail result is final: neither the character set nor the class rules are tested after
    // it.
    if ((flags_ & ConstraintFlag::Email) && n > 0) {
        if (IsEmailAddress(text))
            return true;
        ReportError(ConstraintText(8, QStringLiteral("A valid E-Mail address is required.")), requiredCaption());
        return false;
    }

    if (flags_ & ConstraintFlag::CharSet) {
        for (const QStringView character : platform::characters(text)) {
            if (!IsCharacterAllowed(character)) {
                ReportError(platform::formatText(ConstraintText(17, QStringLiteral("The character '%c' is not "
                                                                                   "allowable in %s")),
                                                 platform::FormatArg::characterName(characterForMessage(character)),
                                                 LabelText(label)),
                            requiredCaption());
                return false;
            }
        }
        return true;
    }
    struct ClassRule {
        quint32 flags;
        CharacterClass kind;
        qint32 number;
        const char* english;
    };
    // Order matters. With Letters and Digits both set, the first rule, letter-or-number, wins.
    // AsciiDigits comes before Digits, so when both are set the ASCII test is the one applied.
    static const ClassRule kClassRules[] = {
        {ConstraintFlag::Letters | ConstraintFlag::Digits, CharacterClass::LetterOrDigit, 14,
         "The selected field must contain only numbers and letters."},
        {ConstraintFlag::AsciiDigits, CharacterClass::AsciiDigit, 9, "The selected field must contain only numbers."},
        {ConstraintFlag::Digits, CharacterClass::Digit, 13, "The selected field must contain only numbers."},
        {ConstraintFlag::Letters, CharacterClass::Letter, 12, "The selected field must contain only letters."},
    };
    // The first rule the flags select is the one tested.
    for (const ClassRule& rule : kClassRules) {
        if ((flags_ & rule.flags) != rule.flags)
            continue;
        if (IsAllOfClass(text, rule.kind))
            return true;
        ReportError(ConstraintText(rule.number, QString::fromLatin1(rule.english)), requiredCaption());
        return false;
    }
    return true;
}

bool Constraint::IsEmailAddress(const QString& text)
{
    qsizetype at = -1;
    qsizetype lastDot = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'@') {
            if (at >= 0)
                return false;
            at = i;
        } else if (c == u'.') {
            if (i == 0 || text[i - 1] == u'.' || text[i - 1] == u'@')
                return false;
            lastDot = i;
        } else if (c.isSpace()) {
            return false;
        }
    }
    return at > 0 && lastDot > at && lastDot != text.size() - 1;
}

// The base constraint has no mask and leaves both strings as they were.
void Constraint::GetMask(QString&, QString&) const {}

void Constraint::Register(Constraint* constraint)
{
    // A null pointer is ignored, and nothing here checks for duplicates.
    if (constraint != nullptr)
        constraintList().Add(constraint);
}

// Removes only the first entry equal to this, without deleting it, and returns false when this is
// not listed.
bool Constraint::Unregister()
{
    QmList<Constraint*>& list = constraintList();
    for (int i = 0; i < list.GetCount(); ++i) {
        if (*list.At(i) == this) {
            list.RemoveAt(i);
            return true;
        }
    }
    return false;
}

void Constraint::DeleteAll()
{
    QmList<Constraint*>& list = constraintList();
    // Taken out before it goes, so a destructor that looks at the list finds it gone.
    while (list.GetCount() > 0) {
        Constraint* constraint = *list.At(list.GetCount() - 1);
        list.RemoveAt(list.GetCount() - 1);
        delete constraint;
    }
    list.Init();
}

Constraint* Constraint::Find(const QString& name)
{
    for (Constraint* constraint : constraintList()) {
        if (constraint != nullptr && constraint->name_ == name)
            return constraint;
    }
    return nullptr;
}

// The name, the error tag and the error number are left as they were.
void Constraint::Reset()
{
    flags_ = 0;
    minLength_ = 0;
    maxLength_ = kDefaultMaxLength;
    errorCount_ = 0;
    errorLimit_ = 0;
    allowed_.fill(false);
}

void Constraint::SetFlags(quint32 set, quint32 clear)
{
    // Clearing wins over setting when a bit is in both. For example, flags 0 with set 0x3 and
    // clear 0x1 gives 0x2.
    flags_ = (flags_ | set) & ~clear;
}

namespace {

// The code point a set line's character names, or -1 for a character of several (a letter
// with a mark), which no table entry can stand for.
int namedCodePoint(QStringView character)
{
    qsizetype units = 0;
    const char32_t c = platform::codePointAt(character, 0, units);
    return units == character.size() ? int(c) : -1;
}

}  // namespace

void Constraint::SetCharSet(const QString& text)
{
    const QString limited = platform::cutText(text, kCharSetTextLimit);
    for (const QString& token : limited.split(u' ', Qt::SkipEmptyParts)) {
        const QList<QStringView> characters = platform::characters(token);
        // Tokens are split on blanks, so a lone backslash stands for the blank itself.
        if (token == u"\\") {
            SetCharRange(u' ', u' ');
        } else if (characters.size() == 3 && characters[1] == u"-") {
            const int low = namedCodePoint(characters[0]);
            const int high = namedCodePoint(characters[2]);
            if (low >= 0 && high >= 0)
                SetCharRange(low, high);
        } else {
            for (const QStringView character : characters) {
                if (const int c = namedCodePoint(character); c >= 0)
                    SetCharRange(c, c);
            }
        }
    }
}

void Constraint::SetCharRange(int low, int high)
{
    // Only the part of the range the table holds; the rest names characters it never takes.
    low = qMax(low, 0);
    // When the whole range lies past the table, high ends below low and the loop does nothing.
    high = qMin(high, int(allowed_.size()) - 1);
    for (int c = low; c <= high; ++c)
        allowed_[size_t(c)] = true;
}

bool Constraint::IsCharAllowed(char32_t c) const
{
    // Any code point past the table is refused.
    return c < allowed_.size() && allowed_[c];
}

bool Constraint::IsCharacterAllowed(QStringView character) const
{
    qsizetype units = 0;
    for (qsizetype at = 0; at < character.size(); at += units) {
        const char32_t c = platform::codePointAt(character, at, units);
        // Code points below 32 always pass, so control characters are never refused by the set.
        if (c >= 32 && !IsCharAllowed(c))
            return false;
    }
    return true;
}

void Constraint::SetErrorLimit(int limit, const FourCC& tag, qint32 number)
{
    errorLimit_ = limit;
    errorTag_ = tag;
    errorNumber_ = number;
    // Setting a limit restarts the count.
    errorCount_ = 0;
}

void Constraint::ReportError(const QString& text, const QString& caption)
{
    if (quiet())
        return;
    // Quiet reports are not counted.
    ++errorCount_;
    QString shown = text;
    QString title = caption;
    // For example, with a limit of 3 the fourth report and every one after it shows the too-many
    // message instead. A limit of 0 never replaces the message.
    if (errorLimit_ > 0 && errorCount_ > errorLimit_) {
        shown = GetTableString(QStringLiteral("Too many errors validating constraints."), errorNumber_, errorTag_);
        title = requiredCaption();
    }
    platform::messageBox(shown, title, kConstraintBoxStyle);
}

void Constraint::ReportFailure(int kind, const QString& character, const QString& label)
{
    // Only kinds 32 and 64 show a message; any other kind shows nothing.
    if (kind == 32)
        ReportError(
            platform::formatText(ConstraintText(16, QStringLiteral("You may not use a future date for %s.")), label),
            requiredCaption());
    else if (kind == 64)
        ReportError(platform::formatText(ConstraintText(17, QStringLiteral("The character '%c' is not allowable "
                                                                           "in %s")),
                                         platform::FormatArg::characterName(characterForMessage(character)), label),
                    requiredCaption());
}

MaskConstraint::MaskConstraint(QmStrStream& script)
{
    ReadNameAndFlags(script);
    SetFlags(ConstraintFlag::Mask, 0);
    QString mask;
    QString picture;
    script.readWord(mask);
    script.readWord(picture);
    // A word cannot hold a blank, so "S" stands for one.
    mask_ = mask.replace(u'S', u' ');
    picture_ = picture.replace(u'S', u' ');
}

MaskConstraint::~MaskConstraint() = default;

bool MaskConstraint::Validate(const QString& text, const QString*)
{
    const KeyFilter filter(mask_, picture_);
    QString message;
    // A required field must pass the filter and be non-empty; an optional one passes the filter or
    // equals the untouched picture.
    if (GetFlags() & ConstraintFlag::Required) {
        if (filter.IsAllowed(text) && !text.isEmpty())
            return true;
        message =
            platform::formatText(ConstraintText(10, QStringLiteral("The selected field should look like %s.")), mask_);
    } else {
        if (filter.IsAllowed(text) || text == picture_)
            return true;
        message = ConstraintText(11, QStringLiteral("The selected field must be completely filled out or not "
                                                    "filled out at all."));
    }
    // Shown directly: the mask's message counts toward no error limit.
    if (!quiet())
        platform::messageBox(message, requiredCaption(), kConstraintBoxStyle);
    return false;
}

void MaskConstraint::GetMask(QString& mask, QString& picture) const
{
    mask = mask_;
    picture = picture_;
}

bool MFGRConstraint::Validate(const QString&, const QString*)
{
    // This constraint accepts any text and reports nothing.
    return true;
}

quint32 ConstraintQuietFlags()
{
    return g_quietFlags;
}

void SetConstraintQuietFlags(quint32 flags)
{
    g_quietFlags = flags;
}

}  // namespace engine
