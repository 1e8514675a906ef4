#include "regengine/core/KeyFilter.h"

#include "regengine/core/CharacterClass.h"

#include "platform/text/Characters.h"

namespace engine {

namespace {

QStringList charactersOf(QStringView text)
{
    QStringList out;
    for (const QStringView character : platform::characters(text))
        out << character.toString();
    return out;
}

// The unit offset where position `i` starts.
int offsetOf(const QStringList& positions, int i)
{
    qsizetype at = 0;
    for (int k = 0; k < i && k < positions.size(); ++k)
        at += positions[k].size();
    return int(at);
}

// The position whose character holds unit `offset`; the count of positions from the end on.
int positionAt(const QStringList& positions, int offset)
{
    qsizetype end = 0;
    for (int k = 0; k < positions.size(); ++k) {
        end += positions[k].size();
        if (offset < end)
            return k;
    }
    return int(positions.size());
}

}  // namespace

bool KeyFilter::MaskItem::Matches(QStringView character) const
{
    if (character.isEmpty())
        return false;
    switch (kind.unicode()) {
    case u'&': return IsAllOfClass(character, CharacterClass::LetterOrDigit);
    case u'A': return IsAllOfClass(character, CharacterClass::Letter);
    case u'D': return character == u"-";
    case u'N': return IsAllOfClass(character, CharacterClass::Digit);
    case u'S': return platform::characters(set).contains(character);
    case u' ': return character == u" ";
    default: return false;
    }
}

KeyFilter::KeyFilter(const QString& mask, const QString& picture)
    : picture_(picture), pictureCharacters_(charactersOf(picture))
{
    const QList<QStringView> characters = platform::characters(mask);
    for (qsizetype i = 0; i < characters.size() && int(items_.size()) < kMaxItems; ++i) {
        const QStringView c = characters[i];
        MaskItem item;
        if (c == u"&" || c == u"A" || c == u" ") {
            item.kind = c.front();
        } else if (c == u"-") {
            item.kind = u'D';
        } else if (c == u"0") {
            item.kind = u'N';
        } else if (c == u"{") {
            item.kind = u'S';
            qsizetype close = i + 1;
            while (close < characters.size() && characters[close] != u"}")
                item.set += characters[close++];
            i = close;
        }
        items_.push_back(item);
    }
}

const KeyFilter::MaskItem& KeyFilter::Item(int i) const
{
    static const MaskItem none;
    return i >= 0 && i < ItemCount() ? items_[size_t(i)] : none;
}

QString KeyFilter::PictureAt(int i) const
{
    return i >= 0 && i < pictureCharacters_.size() ? pictureCharacters_[i] : QStringLiteral(" ");
}

bool KeyFilter::IsAllowed(const QString& text) const
{
    const QList<QStringView> characters = platform::characters(text);
    const qsizetype n = qMin(qsizetype(ItemCount()), characters.size());
    for (qsizetype i = 0; i < n; ++i) {
        if (!items_[size_t(i)].Matches(characters[i]))
            return false;
    }
    return true;
}

bool KeyFilter::FilterKey(QString& text, int position, int count, int& caret) const
{
    QStringList positions = charactersOf(text);
    if (!FilterKey(positions, position, count, caret))
        return false;
    text = positions.join(QString());
    return true;
}

bool KeyFilter::FilterKey(QStringList& positions, int position, int count, int& caret) const
{
    // Beyond the text there is no typed character to look at.
    if (position < 0 || position >= positions.size())
        return false;
    const QString c = positions[position];
    const MaskItem& here = Item(position);
    const bool nextTakes = Item(position + 1).Matches(c);
    if (nextTakes && (here.kind == u'D' || here.kind == u' ')) {
        positions[position] = here.kind == u'D' ? QStringLiteral("-") : QStringLiteral(" ");
        if (position + 1 < positions.size())
            positions[position + 1] = c;
        else
            positions.append(c);
        caret += 2;
    } else if (here.Matches(c)) {
        caret += 1;
    } else {
        return false;
    }
    caret = qMax(0, qMin(caret, count - 1));
    return true;
}

QStringList KeyFilter::Positions(const QString& text) const
{
    QStringList positions = charactersOf(text.isEmpty() ? picture_ : text);
    if (positions.size() > ItemCount())
        positions.resize(ItemCount());
    for (int i = int(positions.size()); i < ItemCount(); ++i)
        positions << PictureAt(i);
    return positions;
}

QString KeyFilter::Cut(const QString& text) const
{
    const QList<QStringView> characters = platform::characters(text);
    if (characters.size() <= ItemCount())
        return text;
    return ItemCount() > 0 ? text.first(characters[ItemCount() - 1].constEnd() - text.constBegin()) : QString();
}

QString KeyFilter::Normalized(const QString& text) const
{
    return Positions(text).join(QString());
}

void KeyFilter::Type(Edit& edit, QStringView typed) const
{
    if (ItemCount() == 0)
        return;
    for (const QStringView character : platform::characters(typed)) {
        // A keyboard gives a letter and its mark as two keys: the mark of a refused letter
        // would otherwise join whatever stands before it.
        if (!edit.refused.isEmpty() && platform::characterCount(QString(edit.refused + character.toString())) == 1) {
            edit.refused += character;
            continue;
        }
        if (TypeCharacter(edit, character))
            edit.refused.clear();
        else
            edit.refused = character.toString();
    }
}

bool KeyFilter::TypeCharacter(Edit& edit, QStringView character) const
{
    const int count = ItemCount();
    QStringList positions = Positions(edit.text);
    edit.text = positions.join(QString());
    // A position holds exactly one character: one that would join its neighbour (a letter
    // that prepends itself, a Thai SARA AM after a blank, conjoining jamo) would make two
    // positions one and shift the mask.
    const auto staysApart = [](const QStringList& changed) { return charactersOf(changed.join(QString())) == changed; };
    const int at = qBound(0, positionAt(positions, edit.selStart), count - 1);
    // A keyboard gives a letter and its vowel sign, or an emoji and its skin tone, as two
    // keys: what makes one character with the one typed last joins it there. (After the
    // last position the caret stays on it, so the one before the caret may not be that.)
    const int last = edit.typed >= 0 ? edit.typed : at - 1;
    const QString joined = last >= 0 && last < count ? positions[last] + character.toString() : QString();
    if (!joined.isEmpty() && platform::characterCount(joined) == 1) {
        QStringList joinedPositions = positions;
        joinedPositions[last] = joined;
        if (!Item(last).Matches(joined) || !staysApart(joinedPositions))
            return false;
        const int caret = positionAt(positions, edit.caret);
        edit.text = joinedPositions.join(QString());
        edit.caret = offsetOf(joinedPositions, caret);
        edit.selStart = edit.selEnd = edit.caret;
        edit.typed = last;
        return true;
    }
    QStringList typedPositions = positions;
    typedPositions[at] = character.toString();
    int caret = at;
    if (!FilterKey(typedPositions, at, count, caret) || !staysApart(typedPositions))
        return false;
    // On a literal's position the character moves on to the next one.
    edit.typed = typedPositions[at] == character ? at : at + 1;
    edit.text = typedPositions.join(QString());
    edit.caret = offsetOf(typedPositions, caret);
    edit.selStart = edit.selEnd = edit.caret;
    return true;
}

void KeyFilter::RestorePicture(Edit& edit, int from, int to) const
{
    QStringList positions = Positions(edit.text);
    const int first = positionAt(positions, qMax(0, from));
    const int last = positionAt(positions, qMax(from, to - 1));
    for (int i = first; i <= last && i < positions.size(); ++i)
        positions[i] = PictureAt(i);
    edit.text = positions.join(QString());
    edit.caret = offsetOf(positions, first);
    edit.selStart = edit.selEnd = edit.caret;
}

// Backspace puts the picture back over the character before the caret and the caret lands
// on it, as Backspace does in any edit. Restoring the character at the caret and only then
// stepping back would leave every other character in place on repeated presses. A
// selection is restored whole.
void KeyFilter::Backspace(Edit& edit) const
{
    int start = qMin(edit.selStart, edit.selEnd);
    int end = qMax(edit.selStart, edit.selEnd);
    if (end == start) {
        // Nothing before the caret: nothing to take back.
        if (edit.caret <= 0) {
            edit.caret = 0;
            edit.selStart = edit.selEnd = 0;
            return;
        }
        start = edit.caret - 1;
        end = edit.caret;
    }
    RestorePicture(edit, start, end);
}

void KeyFilter::Delete(Edit& edit) const
{
    const int start = qMin(edit.selStart, edit.selEnd);
    const int end = qMax(qMax(edit.selStart, edit.selEnd), start + 1);
    RestorePicture(edit, start, end);
}

}  // namespace engine
