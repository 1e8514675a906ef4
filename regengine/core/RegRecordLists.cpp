/*
 * Assembles registration records from seven field lists and a set of private codes, and writes
 * them as text. Setters route values into the lists by letter, or update the lists that already
 * hold a code. The record builders copy a base list and merge others over it. They then clear
 * "_nil" values, fill blanks, add derived fields with tags substituted, and remove private codes
 * last, in that order. WriteFields and FieldsText turn a record into code and value lines, passing
 * each value through RecordValue and dropping codes a line cannot hold.
 */
#include "regengine/core/RegRecordLists.h"

#include "regengine/core/EngineTrace.h"

#include "platform/text/Cut.h"
#include "platform/text/Format.h"

#include <QTextStream>

#include <algorithm>

namespace engine {

namespace {

const QString kNil = QStringLiteral("_nil");

}  // namespace

FieldList* RegRecordLists::GetList(int kind)
{
    // The bounds check keeps an outside index from reaching past the array; List takes a ListKind
    // and does no check.
    return kind >= 0 && kind < kListCount ? &lists_[size_t(kind)] : nullptr;
}

const FieldList* RegRecordLists::GetList(int kind) const
{
    return kind >= 0 && kind < kListCount ? &lists_[size_t(kind)] : nullptr;
}

void RegRecordLists::SetFieldByKind(QChar kind, const FourCC& code, const QString& text)
{
    ListKind list = PageFields;
    // An unknown letter returns before any list is touched; "U" and the initial value of list both
    // name page fields.
    switch (kind.unicode()) {
    case u'U': list = PageFields; break;
    case u'H': list = HeaderRecord; break;
    case u'P': list = InitialValues; break;
    case u'B': list = BlankValues; break;
    default: return;
    }
    List(list).SetField(code, text);
}

void RegRecordLists::UpdateFieldValue(const FourCC& code, const QString& text)
{
    for (const ListKind kind : {PageFields, InitialValues, HeaderRecord}) {
        if (Field* field = List(kind).Find(code))
            field->SetValue(text);
    }
}

QString RegRecordLists::FieldValue(const FourCC& code) const
{
    // Searched from the highest-priority list down, so the first hit wins: a stored value hides a
    // header value, which hides a page field.
    for (const ListKind kind : {StoredValues, HeaderRecord, PageFields}) {
        if (const Field* field = List(kind).Find(code))
            return field->GetValue();
    }
    return {};
}

void RegRecordLists::RemoveField(const FourCC& code)
{
    for (const ListKind kind : {PageFields, InitialValues, HeaderRecord, StoredValues})
        List(kind).Remove(code);
}

FieldList RegRecordLists::TagValues() const
{
    FieldList merged(List(PageFields));
    merged.Merge(List(HeaderRecord));
    merged.Merge(List(StoredValues));
    return merged;
}

void RegRecordLists::MarkPrivateField(const FourCC& code, bool on)
{
    // The mark is "1", so a code marked here is also exempt from validation; only a private code
    // with an empty mark is still validated.
    if (on)
        privateCodes_.SetField(code, QStringLiteral("1"));
    else
        privateCodes_.Remove(code);
}

bool RegRecordLists::IsPrivateField(const FourCC& code) const
{
    return privateCodes_.Find(code) != nullptr;
}

bool RegRecordLists::IsExemptFromValidation(const FourCC& code) const
{
    const Field* mark = privateCodes_.Find(code);
    return mark != nullptr && !mark->GetValue().isEmpty();
}

bool RegRecordLists::IsPrivateCode(const FourCC& code)
{
    // Only the first byte decides: "abcd" or "_xyz" is private, "ABCD" is not.
    const quint8 c = code[0];
    return c == '-' || c == ';' || c == '_' || (c >= 'a' && c <= 'z');
}

FieldList RegRecordLists::HeaderForPacket() const
{
    FieldList header(List(HeaderRecord));
    // Unlike a full record, the header packet gets no blank values and no derived fields.
    ClearNilValues(header);
    RemoveListedFields(header);
    return header;
}

FieldList RegRecordLists::CompleteRecord(const FieldList& header, const FieldTagFiller& fill) const
{
    // The header packet is the base here, with page fields and stored values merged over it;
    // AssembleRecord starts from page fields instead.
    FieldList record(header);
    record.Merge(List(PageFields));
    record.Merge(List(StoredValues));
    // Blank values come after merging so that an empty value left by any list is filled. Derived
    // fields come before private codes are removed, so a derived field under a private code is
    // dropped too.
    ApplyBlankValues(record);
    AddDerivedFields(record, fill);
    RemoveListedFields(record);
    return record;
}

FieldList RegRecordLists::AssembleRecord(const FieldTagFiller& fill) const
{
    FieldList record(List(PageFields));
    record.Merge(List(HeaderRecord));
    record.Merge(List(StoredValues));
    ApplyBlankValues(record);
    AddDerivedFields(record, fill);
    RemoveListedFields(record);
    return record;
}

void RegRecordLists::WriteFields(QTextStream& stream, const FieldList& record, QChar separator, quint32 flags)
{
    for (const auto& field : record) {
        if ((flags & kLeaveOutPrivate) && IsPrivateCode(field->GetCode()))
            continue;
        if (!LineHoldsCode(field->GetCode(), "Record lines"))
            continue;
        // Line breaks survive only in the tab-separated form; with any other separator they become
        // blanks.
        const Field written(field->GetCode(), RecordValue(field->GetValue(), separator == u'\t'));
        written.WriteCodeAndValue(stream, separator);
        // A carriage-return separator thus ends each line with CR LF.
        if (separator == u'\r')
            stream << QChar(u'\n');
    }
}

// A code that would not read back as itself would split its line, make it a comment or a
// marker (the registration file refused whole), or come back under another code.
bool RegRecordLists::LineHoldsCode(const FourCC& code, const char* form)
{
    if (CodeStandsIn(code))
        return true;
    EngineTrace(platform::formatText(
        QStringLiteral("%s: the field \"%s\" is left out: its code cannot stand at the start of a line"),
        QLatin1String(form), CodeForTrace(code)));
    return false;
}

QString RegRecordLists::FieldsText(const FieldList& record, QChar separator, quint32 flags)
{
    QString text;
    QTextStream stream(&text);
    WriteFields(stream, record, separator, flags);
    // Flushed so that text still buffered in the stream reaches the string before it is returned.
    stream.flush();
    return text;
}

QString RegRecordLists::RecordValue(const QString& value, bool keepLineBreaks)
{
    enum class Written { Kept, AsBlank, Dropped };
    const auto written = [keepLineBreaks](QChar c) {
        if (c == u'\n' || c == u'\r' || c == QChar(0x85) || c == QChar(0x2028) || c == QChar(0x2029))
            return keepLineBreaks ? Written::Kept : Written::AsBlank;
        if (c == u'\t')
            return Written::AsBlank;
        return c.category() == QChar::Other_Control ? Written::Dropped : Written::Kept;
    };
    // A value with nothing to change is returned as it is, without building a copy.
    if (std::all_of(value.begin(), value.end(), [&](QChar c) { return written(c) == Written::Kept; }))
        return value;
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        switch (written(c)) {
        case Written::Kept: out += c; break;
        case Written::AsBlank:
            // A CR LF is one line break, so one blank.
            if (!(c == u'\r' && i + 1 < value.size() && value[i + 1] == u'\n'))
                out += u' ';
            break;
        case Written::Dropped: break;
        }
    }
    return out;
}

void RegRecordLists::ClearNilValues(FieldList& list)
{
    for (const auto& field : list) {
        // Only the exact text "_nil" is cleared; "_NIL" or " _nil" stays as it is.
        if (field->GetValue() == kNil)
            field->SetValue(QString());
    }
}

void RegRecordLists::ApplyBlankValues(FieldList& list) const
{
    ClearNilValues(list);
    for (const auto& field : list) {
        if (!field->GetValue().isEmpty())
            continue;
        // Only codes already in the list take a blank value; a blank value for an absent code adds
        // nothing.
        if (const Field* blank = List(BlankValues).Find(field->GetCode()))
            field->SetValue(blank->GetValue());
    }
}

void RegRecordLists::AddDerivedFields(FieldList& list, const FieldTagFiller& fill) const
{
    for (const auto& derived : List(DerivedFields)) {
        QString text = derived->GetValue();
        // An empty filler leaves tags as written. The cut to kDerivedTextLimit runs after
        // substitution, so a substituted text longer than 1023 characters is cut.
        if (fill)
            fill(text);
        list.SetField(derived->GetCode(), platform::cutText(text, kDerivedTextLimit));
    }
}

void RegRecordLists::RemoveListedFields(FieldList& list) const
{
    for (const auto& code : privateCodes_)
        list.Remove(code->GetCode());
}

void RegRecordLists::ForEachListedField(FieldList& list, const FieldList& order)
{
    // Without an order, the list keeps its own order and gains no fields.
    if (order.IsEmpty())
        return;
    for (const auto& wanted : order) {
        if (list.Find(wanted->GetCode()) == nullptr)
            list.SetField(wanted->GetCode(), QString());
    }
    list.OrderLike(order);
}

}  // namespace engine
