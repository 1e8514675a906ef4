/*
 * Builds and reads packet-protocol blocks in one growable buffer whose used size is length_. A
 * sender calls Begin, which clears the buffer and writes the header with the next sequence number.
 * It then adds payload through Append or AddFields and calls Finish, which adds the checksum and
 * fills in the declared length. A receiver's bytes are checked with IsValid and unpacked with
 * ReadFields. checksumAppended_ tells ComputeChecksum and ReadFields whether the last two bytes
 * are a checksum, and Carried cleans a field list beforehand so AddFields does not refuse it.
 */
#include "regengine/transport/Packet.h"

#include "regengine/core/Displayer.h"
#include "regengine/core/FieldList.h"
#include "platform/text/Utf8.h"

namespace engine {

namespace {

// Sequence numbers run from 1 to 100 and then wrap, so the single header byte that keeps the low
// byte always holds the whole number.
constexpr quint16 kLastSequence = 100;
// The explicit size keeps the closing 0 byte inside the array, so the end record is 7 bytes and
// ends like any other record.
const QByteArray kEndRecord("ZZZZ::\0", 7);
const FourCC kEndCode("ZZZZ");

bool isLowerCaseLetter(quint8 c)
{
    return c >= 'a' && c <= 'z';
}

// Only the first byte of the code is tested; a field left out here is neither written nor refused.
bool leftOutByFlags(const FourCC& code, quint32 flags)
{
    return ((flags & Packet::kSkipLowerCase) && isLowerCaseLetter(code[0])) ||
           ((flags & Packet::kSkipUnderscore) && code[0] == '_');
}

}  // namespace

Packet::Packet(char type)
{
    Begin(type);
}

void Packet::Clear()
{
    data_.clear();
    length_ = 0;
    checksumAppended_ = false;
}

void Packet::Begin(char type)
{
    Clear();
    // Starting from 0, the first packet is numbered 1; after 100 comes 1 again.
    sequence_ = sequence_ >= kLastSequence ? 1 : quint16(sequence_ + 1);
    // Bytes 2 to 5 stay zero until Finish writes the declared length.
    const char header[kHeaderSize] = {1, 0, 0, 0, 0, 0, char(sequence_ & 0xFF), type};
    Append(QByteArrayView(header, kHeaderSize));
}

void Packet::Append(QByteArrayView bytes)
{
    data_.truncate(length_);
    data_.append(bytes);
    length_ = quint32(data_.size());
}

void Packet::Finish()
{
    // The sum is taken before the tail is added, so with checksumAppended_ still false it runs
    // from offset 6 to the current end.
    const quint16 sum = ComputeChecksum();
    const char tail[2] = {char(sum >> 8), char(sum & 0xFF)};
    Append(QByteArrayView(tail, 2));
    checksumAppended_ = true;
    // The length bytes lie before offset 6, outside the checksum, so writing them after summing
    // keeps the checksum right. Example: 10 payload bytes give a length of 20 and a declared 12,
    // stored as 00 00 00 0C.
    const quint32 declared = length_ - kHeaderSize;
    for (int i = 0; i < 4; ++i)
        data_[2 + i] = char(declared >> (8 * (3 - i)));
}

quint16 Packet::ComputeChecksum() const
{
    if (length_ < 7)
        return 0;
    // With a checksum present the count stops two bytes short, so the stored checksum is not
    // summed into itself; the sum wraps at 65536.
    const quint32 count = checksumAppended_ ? length_ - kHeaderSize : length_ - 6;
    quint16 sum = 0;
    for (quint32 i = 0; i < count && 6 + i < length_; ++i)
        sum = quint16(sum + quint8(data_[qsizetype(6 + i)]));
    return sum;
}

quint32 Packet::GetDeclaredLength() const
{
    if (length_ < 6)
        return 0;
    quint32 n = 0;
    for (int i = 2; i < 6; ++i)
        n = n << 8 | quint8(data_[i]);
    return n;
}

quint16 Packet::GetStoredChecksum() const
{
    if (length_ < 2)
        return 0;
    return quint16(quint8(data_[qsizetype(length_ - 2)]) << 8 | quint8(data_[qsizetype(length_ - 1)]));
}

bool Packet::GetHeader(char out[kHeaderSize]) const
{
    if (length_ < 6)
        return false;
    for (int i = 0; i < kHeaderSize; ++i)
        out[i] = quint32(i) < length_ ? data_[i] : '\0';
    return true;
}

char Packet::GetType() const
{
    return length_ >= quint32(kHeaderSize) ? data_[7] : '\0';
}

bool Packet::IsValid(bool dataRequired) const
{
    if (length_ < quint32(kHeaderSize) || GetDeclaredLength() + kHeaderSize != length_)
        return false;
    // What a received packet holds is judged as complete, checksum included.
    quint16 sum = 0;
    // The loop sums offsets 6 up to length_ - 3; a 20-byte packet sums offsets 6 to 17 and
    // compares the result with the bytes at 18 and 19.
    for (quint32 i = 6; i + 2 < length_; ++i)
        sum = quint16(sum + quint8(data_[qsizetype(i)]));
    if (sum != GetStoredChecksum())
        return false;
    return !dataRequired || GetType() == kData;
}

bool Packet::AddFields(const FieldList& list, quint32 flags, QString* error)
{
    const auto refuse = [error](const QString& why) {
        if (error != nullptr)
            *error = why;
        return false;
    };
    // Records are built in a local buffer, so a refusal leaves the packet as it was.
    QByteArray records;
    for (const auto& field : list) {
        if (leftOutByFlags(field->GetCode(), flags))
            continue;
        const QString code = FieldCodeToString(field->GetCode());
        if (field->GetCode() == kEndCode)
            return refuse(QStringLiteral("The field %1 cannot be sent: its code ends the record").arg(code));
        if (field->GetValue().contains(QChar(u'\0')))
            return refuse(QStringLiteral("The field %1 cannot be sent: its value holds a NUL character").arg(code));
        field->Write(records);
    }
    records += kEndRecord;
    // The checksum follows the payload; the declared length counts both.
    const quint64 before = length_ > quint32(kHeaderSize) ? length_ - kHeaderSize : 0;
    const quint64 payload = before + quint64(records.size());
    const quint64 declared = payload + 2;
    // The payload counts the bytes already after the header plus the new records. With the 2
    // checksum bytes it may equal kMaxDeclaredLength, so at most 65534 payload bytes pass.
    if (declared > kMaxDeclaredLength)
        return refuse(QStringLiteral("The record is %1 bytes long; a packet carries at most %2")
                          .arg(payload)
                          .arg(kMaxDeclaredLength - 2));
    Append(records);
    if (error != nullptr)
        error->clear();
    return true;
}

FieldList Packet::Carried(const FieldList& list, quint32 flags, QStringList* changes)
{
    FieldList carried;
    const auto note = [changes](const QString& change) {
        if (changes != nullptr)
            changes->append(change);
    };
    for (const auto& field : list) {
        if (leftOutByFlags(field->GetCode(), flags))
            continue;
        const QString code = CodeForTrace(field->GetCode());
        if (field->GetCode() == kEndCode) {
            note(QStringLiteral("the field \"%1\" is left out: its code ends the record").arg(code));
            continue;
        }
        QString value = field->GetValue();
        // As the calls to the server drop a NUL: the rest of the value is still the user's.
        if (value.contains(QChar(u'\0'))) {
            value.remove(QChar(u'\0'));
            note(QStringLiteral("the field \"%1\" goes without the NUL characters of its value").arg(code));
        }
        carried.Append(field->GetCode(), value);
    }
    return carried;
}

void Packet::ReadFields(Displayer* displayer, FieldList* list, quint32 flags) const
{
    if (list != nullptr)
        list->RemoveAll();
    const char* bytes = data_.constData();
    // A received packet's records end where its checksum begins.
    const quint32 end = checksumAppended_ && length_ >= quint32(kHeaderSize) + 2 ? length_ - 2 : length_;
    quint32 pos = kHeaderSize;
    // Together with the next test, a record needs at least 4 bytes left for its code; anything
    // shorter ends the scan.
    while (end >= pos + 3) {
        if (end < pos + 4)
            break;
        const FourCC code = FourCC::FromBytes(QByteArrayView(bytes + pos, 4));
        if (code == kEndCode)
            break;
        // The value starts after the 4-byte code and the ':' byte; a record cut short at the end
        // yields an empty value.
        const quint32 start = qMin(pos + 5, end);
        quint32 stop = start;
        while (stop < end && bytes[stop] != '\0')
            ++stop;
        const QString value = platform::fromUtf8(QByteArrayView(bytes + start, qsizetype(stop - start)));
        // pos is advanced before the private test below, so a skipped record is still stepped
        // over.
        pos = stop + 1;
        const quint8 first = code[0];
        // This is the same bit as kSkipLowerCase, but here it also drops codes that begin with ';'
        // or '_'.
        if ((flags & kSkipPrivate) && (first == ';' || first == '_' || isLowerCaseLetter(first)))
            continue;
        if (displayer != nullptr)
            displayer->WriteLine(QStringLiteral("< ") + FieldCodeToString(code) + QStringLiteral(" >  ") + value);
        if (list != nullptr)
            list->SetField(code, value);
    }
}

}  // namespace engine
