/*
 * Loads INI files into ordered sections of key/value pairs, decoding UTF-16 by its byte-order mark
 * and everything else as UTF-8. parse builds the sections line by line, value looks keys up
 * ignoring ASCII case, and readProfileString loads and looks up in one call, giving the fallback
 * for an unreadable file.
 */
#include "platform/inifile/IniFile.h"

#include "platform/text/Ascii.h"
#include "platform/text/Utf8.h"

#include <QFile>
#include <QStringDecoder>

namespace platform {
namespace {

QString decode(const QByteArray& bytes)
{
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                               QStringDecoder::Flag::Stateless);
        // mid(2) drops the byte-order mark so it does not become the first character.
        return decoder(bytes.mid(2));
    }
    return platform::fromUtf8File(bytes);
}

QString unquote(const QString& value)
{
    // Strips quotes only when both ends match: 'abc' gives abc, while "abc' and a lone quote stay
    // as they are.
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
        return value.mid(1, value.size() - 2);
    return value;
}

}  // namespace

std::optional<IniFile> IniFile::load(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error != nullptr)
            *error = QStringLiteral("Unable to read the INI file %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    return parse(decode(file.readAll()));
}

IniFile IniFile::parse(const QString& text)
{
    IniFile ini;
    Section* current = nullptr;
    for (QStringView raw : QStringView(text).split(u'\n')) {
        // Trimming also removes the carriage return of CRLF lines.
        const QString line = raw.trimmed().toString();
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[')) {
            const qsizetype close = line.indexOf(u']');
            // A header without "]" is skipped, so the keys after it go on into the previous
            // section.
            if (close < 0)
                continue;
            // Text after "]" is ignored. A repeated name makes a second section, which value never
            // reaches.
            ini.sections_.push_back({line.mid(1, close - 1).trimmed(), {}});
            // current is set anew after each push_back and used only until the next one.
            current = &ini.sections_.back();
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        // Skips keys before any section and lines with no "=" or an empty key; "a=b=c" gives key a
        // the value "b=c".
        if (current == nullptr || equals <= 0)
            continue;
        // Duplicate keys are all kept, and value returns the first.
        current->entries.emplace_back(line.left(equals).trimmed(), unquote(line.mid(equals + 1).trimmed()));
    }
    return ini;
}

QString IniFile::value(const QString& section, const QString& key, const QString& fallback) const
{
    for (const Section& s : sections_) {
        if (!asciiEqualsIgnoreCase(s.name, section))
            continue;
        for (const auto& [name, value] : s.entries) {
            if (asciiEqualsIgnoreCase(name, key))
                return value;
        }
        // A later section of the same name is not searched, as the profile functions do.
        return fallback;
    }
    return fallback;
}

QString readProfileString(const QString& path, const QString& section, const QString& key, const QString& fallback)
{
    const std::optional<IniFile> ini = IniFile::load(path);
    // The file is read again on every call.
    return ini ? ini->value(section, key, fallback) : fallback;
}

}  // namespace platform
