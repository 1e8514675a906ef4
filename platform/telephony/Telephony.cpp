/*
 * Holds the defaults and free helpers behind the Telephony interface. The base queryLineRates
 * fails for lines that cannot be asked. modulationMaxRate reads a modem's "+MS:" answer, and
 * dialableNumber reduces a number to what a modem dials. createSystemTelephony builds the Hayes
 * implementation, with extra modem paths taken from the environment.
 */
#include "platform/telephony/Telephony.h"

#include "platform/telephony/HayesTelephony.h"
#include "platform/text/Ascii.h"

#include <QList>

namespace platform {

Telephony::~Telephony() = default;

// Leaves the caps untouched and reports kErrOperationFailed, cast to the signed result type.
qint32 Telephony::queryLineRates(quint32 device, LineCaps*, QString* error)
{
    if (error != nullptr)
        *error = QStringLiteral("Line %1 cannot be asked for its rates").arg(device);
    return qint32(tel::kErrOperationFailed);
}

quint32 modulationMaxRate(const QByteArray& answer)
{
    // Only the first "+MS:" counts. Its fields end at the earliest CR or LF after it, or at the
    // end of the answer if neither follows.
    const qsizetype start = answer.indexOf("+MS:");
    if (start < 0)
        return 0;
    qsizetype end = answer.indexOf('\r', start);
    if (const qsizetype lf = answer.indexOf('\n', start); lf >= 0 && (end < 0 || lf < end))
        end = lf;
    // For "+MS: V90,1,300,56000\r\nOK" the fields are " V90", "1", "300", "56000", so 56000 is
    // returned. A fourth field that is missing, not a number, or 0 falls through to the modulation
    // name.
    const QList<QByteArray> fields = answer.mid(start + 4, end < 0 ? -1 : end - start - 4).split(',');
    // <modulation>,<automode>,<min rx rate>,<max rx rate>,...
    if (fields.size() >= 4) {
        bool ok = false;
        const quint32 rate = fields[3].trimmed().toUInt(&ok);
        if (ok && rate > 0)
            return rate;
    }
    // split always yields at least one field, so fields[0] exists. Case and dots are dropped so
    // that "v.32b" matches "V32B".
    QByteArray name = fields[0].trimmed().toUpper();
    name.replace('.', QByteArray());
    static const struct {
        const char* name;
        quint32 rate;
    } kModulations[] = {{"V92", 56000}, {"V90", 56000}, {"K56", 56000},  {"K56FLEX", 56000}, {"X2", 56000},
                        {"V34", 33600}, {"VFC", 28800}, {"V32B", 14400}, {"V32", 9600},      {"V22B", 2400},
                        {"V22", 1200},  {"V23C", 1200}, {"B212", 1200},  {"V21", 300},       {"B103", 300}};
    // The match must be exact; an unknown name gives 0.
    for (const auto& m : kModulations) {
        if (name == m.name)
            return m.rate;
    }
    return 0;
}

// Works on the text after asciiDigitsAndDialSigns, so non-ASCII digits already count. Example with
// an empty prefix: "+1 (555) 12-34" gives "0015551234". Lowercase t, p and w come out uppercase,
// and everything else is dropped. On failure `*dialable` is not written.
bool dialableNumber(const QString& number, const QString& internationalPrefix, QString* dialable, QString* error)
{
    QString out;
    bool international = false;
    for (const QChar c : asciiDigitsAndDialSigns(number)) {
        if (c == u'+') {
            if (international) {
                if (error != nullptr)
                    *error = QStringLiteral("The number %1 holds more than one \"+\"").arg(number);
                return false;
            }
            international = true;
            out += internationalPrefix.isEmpty() ? QStringLiteral("00") : internationalPrefix;
        } else if ((c >= u'0' && c <= u'9') || QStringLiteral("*#,TPWtpw").contains(c)) {
            out += c.toUpper();
        }
    }
    if (dialable != nullptr)
        *dialable = out;
    return true;
}

std::unique_ptr<Telephony> createSystemTelephony()
{
    HayesTelephonyOptions options;
    // Empty entries, such as those from "::" or a trailing ':', are skipped.
    options.configured = qEnvironmentVariable("OVEX_MODEMS").split(u':', Qt::SkipEmptyParts);
    return std::make_unique<HayesTelephony>(options);
}

}  // namespace platform
