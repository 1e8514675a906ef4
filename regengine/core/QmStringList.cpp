/*
 * Builds a string list from a script. The constructor reads a name, then one item per line until a
 * line opens with ">". ReadItems reads either one token or a parenthesized list from the rest of a
 * single line. Hex escapes are resolved in item lines, and a lone "_" stands for an empty item.
 * Merge and AddText add only non-empty texts, and the item getters give false or an empty string
 * for an index that At does not hold.
 */
#include "regengine/core/QmStringList.h"

#include "regengine/core/QmStrStream.h"
#include "regengine/core/ScriptReading.h"
#include "regengine/core/StringTableMgr.h"

#include "platform/text/Cut.h"

namespace engine {

namespace {

// Passed as the reader's buffer size, so an item line keeps at most 999 characters and the rest of
// that line is skipped.
constexpr qsizetype kListLineLimit = 1000;

}  // namespace

QmStringList::QmStringList(QmStrStream& script)
{
    name_ = ReadScriptToken(script);
    // The token reader consumed what ended the name; unless that was the line feed, the rest
    // of the keyword line is skipped so the first item is the next line.
    if (script.previous() != u'\n')
        script.ignore(-1, u'\n');
    for (;;) {
        const int next = script.peek();
        // Checked at the start of each line: a line opening with ">" ends the list and is left
        // unread for the next reader.
        if (next < 0 || next == u'>')
            break;
        QString line;
        if (!ReadScriptLine(script, line, kListLineLimit)) {
            if (script.fail())
                break;
            continue;
        }
        UnescapeHex(line);
        if (line.isEmpty())
            continue;
        // Lines left empty after unescaping are skipped, so an empty item can only be written as
        // "_".
        AddString(line == u"_" ? QString() : line);
    }
}

void QmStringList::AddText(const QString& text)
{
    if (!text.isEmpty())
        Add(text);
}

void QmStringList::Merge(const QmStringList& other)
{
    const int count = other.GetCount();
    for (int i = 0; i < count; ++i)
        AddText(*other.At(i));
}

bool QmStringList::GetItemAsString(int i, QString& out) const
{
    const QString* item = At(i);
    if (item == nullptr)
        return false;
    out = *item;
    return true;
}

QString QmStringList::GetItemText(int i, int n) const
{
    const QString* item = At(i);
    if (item == nullptr || n <= 0)
        return {};
    // n counts a terminator, so n = 10 keeps at most 9 characters; an n of zero or less gives an
    // empty text.
    return platform::cutText(*item, n - 1);
}

void QmStringList::ReadItems(QmStrStream& stream)
{
    SkipLineBlanks(stream);
    // Without "(" the line holds at most one bare token, and nothing is added at a line end.
    // Inside the parentheses commas are optional, and a missing ")" ends the list at the line end.
    if (stream.peek() != u'(') {
        if (stream.peek() >= 0 && stream.peek() != u'\n')
            AddString(MakeStringResolved(ReadScriptToken(stream)));
        return;
    }
    QChar c;
    stream.get(c);
    for (;;) {
        SkipLineBlanks(stream);
        if (stream.peek() == u',')
            stream.get(c);
        SkipLineBlanks(stream);
        const int next = stream.peek();
        if (next < 0 || next == u'\n')
            break;
        if (next == u')') {
            stream.get(c);
            break;
        }
        AddString(MakeStringResolved(ReadScriptToken(stream)));
        // A token that ran to the line end closed the list with it.
        if (stream.previous() == u'\n' || stream.fail())
            break;
        SkipLineBlanks(stream);
        if (stream.peek() == u')') {
            stream.get(c);
            break;
        }
    }
}

}  // namespace engine
