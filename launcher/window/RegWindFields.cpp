// The registration window's field lists, forwarded to its RegRecordLists, with the header
// record, tag substitution and the written record.
#include "launcher/window/RegWind.h"

#include "launcher/reminders/EngineRemoval.h"

#include "launcher/script/ScriptReader.h"
#include "launcher/window/AppValues.h"
#include "launcher/window/TagSubstitution.h"

#include "regengine/core/EngineRegistry.h"
#include "regengine/core/EngineTrace.h"
#include "regengine/core/QmStringList.h"
#include "regengine/core/ScriptReading.h"
#include "regengine/transport/Packet.h"

#include "platform/text/Cut.h"
#include "platform/text/Format.h"

#include <QTextStream>

using namespace engine;

namespace launcher {

namespace {

// This product's codes and the engine's version marks, written over whatever the script
// set when a run ends.
const char kManufacturer[] = "OVEX";
const char kProduct[] = "OVX1";
const char kEngineVersion[] = "W61017";
const char kProductVersion[] = "0102";
const char kBuildVersion[] = "W61030";
// Written into the RCVR header by InitHeaderRecord, as five hexadecimal digits after "WS".
constexpr int kSourceRevision = 2202;

// A text with tags substituted is held to this size.
constexpr qsizetype kTagResultLimit = 1023;

}  // namespace

// ---- Field lists and the header record ------------------------------------------------

FieldList* RegWind::GetList(int kind)
{
    return record_.GetList(kind);
}

const FieldList* RegWind::GetList(int kind) const
{
    return record_.GetList(kind);
}

void RegWind::SetFieldByKind(QChar kind, const FourCC& code, const QString& text)
{
    record_.SetFieldByKind(kind, code, text);
}

// Header fields are only stored in the record here; no control is touched, unlike SetFieldValue.
void RegWind::SetHeader(const FourCC& code, const QString& text)
{
    record_.List(HeaderRecord).SetField(code, text);
}

void RegWind::SetInitialValue(const Field& field)
{
    record_.List(InitialValues).SetFieldFrom(field);
}

void RegWind::UpdateFieldValue(const FourCC& code, const QString& text)
{
    record_.UpdateFieldValue(code, text);
}

void RegWind::SetFieldValue(const FourCC& code, const QString& text)
{
    // A code with no control anywhere in the window, on any page, is kept as a header field
    // instead, so the value still reaches the record.
    QmWind* control = FindControl(code);
    if (control == nullptr) {
        SetHeader(code, text);
        return;
    }
    control->SetTextNotify(text);
    // The record is updated as well as the control, so FieldValue sees the text without waiting
    // for the page to be collected.
    UpdateFieldValue(code, text);
}

QString RegWind::LookupField(const FourCC& code)
{
    // Collecting without validation copies what the user typed on the current page into the record
    // before the lookup, so an unsaved edit is seen; with no page there is nothing to collect.
    if (GetCurrentPage() != nullptr)
        CollectPageFields(false);
    return FieldValue(code);
}

QString RegWind::FieldValue(const FourCC& code) const
{
    return record_.FieldValue(code);
}

void RegWind::InitHeaderRecord()
{
    // Fills the header record with the fixed codes above; VRST joins the product version with the
    // first two characters of the current language code, and SetHeader or MergeCommandLineFields
    // may later set values over these codes.
    FieldList& header = record_.List(HeaderRecord);
    header.SetField(FourCC("MFGR"), QString::fromLatin1(kManufacturer));
    header.SetField(FourCC("PROD"), QString::fromLatin1(kProduct));
    header.SetField(FourCC("RgVr"), QString::fromLatin1(kEngineVersion));
    header.SetField(FourCC("VERS"), QString::fromLatin1(kProductVersion));
    header.SetField(FourCC("VRST"), platform::formatText(QStringLiteral("%s (%s)"), kProductVersion,
                                                         LangCode::Current().GetString().left(2)));
    header.SetField(FourCC("BlVr"), QString::fromLatin1(kBuildVersion));
    header.SetField(FourCC("RCVR"), platform::formatText(QStringLiteral("WS%05X"), kSourceRevision));
}

void RegWind::ReadProductHeaders()
{
    const FieldList& header = record_.List(HeaderRecord);
    // The name comes from the field whose code is settings_.regKey; with no value, neither the
    // registry key is opened nor the uninstall strings are set.
    const QString name = FieldValue(settings_.regKey);
    if (name.isEmpty())
        return;
    // The manufacturer and product header values are turned back into four-character codes for the
    // key, while the version and name go as text.
    OpenEngineRegistryKey(FourCC(header.GetField(FourCC("MFGR"))), FourCC(header.GetField(FourCC("PROD"))),
                          header.GetField(FourCC("VERS")), name);
    SetUninstallStrings(header.GetField(FourCC("MFGR")), header.GetField(FourCC("PROD")));
}

bool RegWind::OpenRegistryKey()
{
    ReadProductHeaders();
    // If ReadProductHeaders returned early, this reports whatever state the key was already in.
    return IsEngineRegistryKeyOpen();
}

void RegWind::MergeCommandLineFields(const FieldList& fields)
{
    record_.List(HeaderRecord).Merge(fields);
}

void RegWind::SetMapValue(const QString& key, const QString& text)
{
    mapValues_.insert(key, text);
}

QString RegWind::GetMapValue(const QString& key) const
{
    return mapValues_.value(key);
}

// ---- Prefs ---------------------------------------------------------------------------

void RegWind::MarkPrivateField(const FourCC& code, bool on)
{
    record_.MarkPrivateField(code, on);
}

bool RegWind::IsPrivateField(const FourCC& code) const
{
    return record_.IsPrivateField(code);
}

void RegWind::ClearField(const FourCC& code, bool remove)
{
    // The control, if any, is emptied either way; the stored value is dropped only when remove is
    // set, so without it the record keeps the old value until the page is collected again.
    if (QmWind* control = FindControl(code))
        control->Clear();
    if (remove)
        record_.RemoveField(code);
}

// ---- Tag substitution ----------------------------------------------------------------

// ---- Tag substitution -----------------------------------------------------------------

QString RegWind::SubstituteTags(const QString& text, bool urlEncode)
{
    // The page's latest input counts.
    if (GetCurrentPage() != nullptr)
        CollectPageFields(false);
    // TagValues is copied once, so every tag in the text reads the same snapshot; the lambdas only
    // live for this call, so the reference capture never outlives the copy.
    const FieldList values = record_.TagValues();
    TagSources sources;
    sources.field = [&values](const FourCC& code) { return values.GetField(code); };
    // Only this form resolves application tags too; SubstituteFieldTags fills field tags alone.
    sources.app = [this](const QString& name) { return GetAppValue(name); };
    return SubstituteTagText(text, urlEncode, sources);
}

bool RegWind::SubstituteFieldTags(QString& text, bool urlEncode) const
{
    // Unlike SubstituteTags, this does not collect the current page first, so it sees only values
    // already in the record.
    const FieldList values = record_.TagValues();
    TagSources sources;
    sources.field = [&values](const FourCC& code) { return values.GetField(code); };
    bool replaced = false;
    const QString result = SubstituteTagText(text, urlEncode, sources, &replaced);
    // The text is replaced only when a tag was substituted, and is then held to kTagResultLimit;
    // URL-encoded text is cut with CutUrlEncoded rather than plain cutText.
    if (replaced)
        text = urlEncode ? CutUrlEncoded(result, kTagResultLimit) : platform::cutText(result, kTagResultLimit);
    return replaced;
}

QString RegWind::AddressForUser(const QString& address, bool appTags, bool* withRecord)
{
    QString filled = address;
    if (appTags)
        filled = SubstituteTags(address, true);
    else
        SubstituteFieldTags(filled, true);
    // Any address that is not plain HTTP counts as secure and keeps the record's values; the
    // caller learns through withRecord whether they were sent.
    const bool secure = !IsPlainHttpAddress(filled);
    if (withRecord != nullptr)
        *withRecord = secure;
    if (secure)
        return filled;
    // Anyone on the way reads plain HTTP: the page opens, the owner's data stays home.
    TagSources blank;
    blank.field = [](const FourCC&) { return QString(); };
    if (appTags)
        blank.app = [this](const QString& name) { return GetAppValue(name); };
    // The untouched address is substituted again with every field tag blank, keeping application
    // tags only when appTags was asked for.
    const QString without = SubstituteTagText(address, true, blank);
    // The trace fires only when dropping the fields changed the address, that is, when some field
    // tag had a value.
    if (without != filled)
        EngineTrace(platform::formatText(QStringLiteral("Opening %s without the record: not https"), without));
    return without;
}

QString RegWind::GetAppValue(const QString& name) const
{
    const std::optional<QString> value = appValues_->Value(name);
    // An unknown application value is traced and substituted as an empty string.
    if (!value) {
        EngineTrace(platform::formatText(QStringLiteral("<$APP.%s> is unknown in substitution"), name));
        return {};
    }
    return *value;
}

void RegWind::ExpandListText(const QString& listName)
{
    // Items of the named script list are rewritten in place with field tags filled and no URL
    // encoding; without a reader or a list of that name nothing changes.
    if (reader_ == nullptr)
        return;
    QmStringList* list = reader_->FindList(listName);
    if (list == nullptr)
        return;
    for (QString& item : *list)
        SubstituteFieldTags(item, false);
}

// ---- The record ----------------------------------------------------------------------

// ---- The record -----------------------------------------------------------------------

RegRecordLists::FieldTagFiller RegWind::DerivedTextFiller() const
{
    // The filler captures this window, so it must not be kept past the window's life; derived
    // fields get field tags only, without application tags or URL encoding.
    return [this](QString& text) { SubstituteFieldTags(text, false); };
}

void RegWind::BuildPacket()
{
    // The packet is begun before the header is checked, so a refused header still leaves a packet
    // that is cleared below.
    headerPacket_->Begin(Packet::kData);
    // Every form of the record reads its headers back from this packet: one header the
    // packet cannot carry must cost only itself.
    QStringList changes;
    // Carried gives the header as the packet can hold it and lists in changes what it altered;
    // each alteration is traced.
    const FieldList header = Packet::Carried(record_.HeaderForPacket(), 0, &changes);
    for (const QString& change : changes)
        EngineTrace(QStringLiteral("Header packet: ") + change);
    QString refused;
    // Only a header record too long for a packet is left here; it goes as none.
    if (!headerPacket_->AddFields(header, 0, &refused)) {
        EngineTrace(refused);
        headerPacket_->Clear();
        return;
    }
    // Finish is reached only when every carried header field was added.
    headerPacket_->Finish();
}

void RegWind::WriteFields(QTextStream& stream, QChar separator, quint32 flags, const FieldList* list) const
{
    if (list != nullptr) {
        // A given list is written as it stands; only without one is the complete record assembled
        // and written, with its header read back from headerPacket_.
        RegRecordLists::WriteFields(stream, *list, separator, flags);
        return;
    }
    RegRecordLists::WriteFields(stream, CompleteRecord(), separator, flags);
}

FieldList RegWind::CompleteRecord() const
{
    FieldList header;
    // The header comes from the packet BuildPacket filled, not from the header record, so the
    // written header matches what the packet carries and is current only after BuildPacket has
    // run.
    headerPacket_->ReadFields(nullptr, &header);
    return record_.CompleteRecord(header, DerivedTextFiller());
}

QString RegWind::FieldsText(QChar separator, quint32 flags, const FieldList* list) const
{
    QString text;
    QTextStream stream(&text);
    WriteFields(stream, separator, flags, list);
    // QTextStream buffers its output, so the flush is what puts the written fields into text
    // before it is returned.
    stream.flush();
    return text;
}

FieldList RegWind::AssembleRecord() const
{
    // Unlike CompleteRecord, no header is read back from the packet here.
    return record_.AssembleRecord(DerivedTextFiller());
}

void RegWind::ClearNilValues(FieldList& list)
{
    RegRecordLists::ClearNilValues(list);
}

void RegWind::ApplyBlankValues(FieldList& list) const
{
    record_.ApplyBlankValues(list);
}

void RegWind::AddDerivedFields(FieldList& list) const
{
    record_.AddDerivedFields(list, DerivedTextFiller());
}

void RegWind::RemoveListedFields(FieldList& list) const
{
    record_.RemoveListedFields(list);
}

void RegWind::ForEachListedField(FieldList& list) const
{
    RegRecordLists::ForEachListedField(list, settings_.outputOrder);
}

// ---- Pages and navigation ------------------------------------------------------------

}  // namespace launcher
