/*
 * Reads resources from the Qt resource system at ":/module/type/name". Localised lookups fall back
 * from the full language to its first two letters and then to "EN". Each module's string table is
 * parsed from strings.txt lines of the form "id<TAB>text", with escapes unescaped, and cached for
 * the whole process on first use.
 */
#include "platform/resources/Resources.h"
#include "platform/text/Utf8.h"

#include <QFile>
#include <QHash>

namespace platform {
namespace {

QString resourcePath(const QString& module, const QString& type, const QString& name)
{
    return QStringLiteral(":/%1/%2/%3").arg(module, type, name);
}

QString unescape(QStringView s)
{
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] != u'\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        const QChar n = s[++i];
        if (n == u'n')
            out += u'\n';
        else if (n == u't')
            out += u'\t';
        else if (n == u'r')
            out += u'\r';
        else
            out += n;
    }
    return out;
}

// Tables are read once per module and kept for the process.
const QHash<int, QString>& stringTable(const QString& module)
{
    static QHash<QString, QHash<int, QString>> tables;
    auto it = tables.find(module);
    if (it != tables.end())
        return *it;
    QHash<int, QString> table;
    if (const auto data = findResource(module, QStringLiteral("STRINGS"), QStringLiteral("strings.txt"))) {
        const QString text = platform::fromUtf8File(*data);
        for (QStringView line : QStringView(text).split(u'\n')) {
            if (line.endsWith(u'\r'))
                line.chop(1);
            const qsizetype tab = line.indexOf(u'\t');
            // Skips lines without a tab, lines that start with a tab, and '#' comments. Ids that
            // do not parse as integers are dropped, and a repeated id keeps its last text.
            if (tab <= 0 || line.startsWith(u'#'))
                continue;
            bool ok = false;
            const int id = line.left(tab).toInt(&ok);
            if (ok)
                table.insert(id, unescape(line.mid(tab + 1)));
        }
    }
    // A module without strings.txt is cached with an empty table too. Later lookups then give an
    // empty string or false without looking again.
    return *tables.insert(module, table);
}

}  // namespace

std::optional<QByteArray> findResource(const QString& module, const QString& type, const QString& name)
{
    QFile f(resourcePath(module, type, name));
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return f.readAll();
}

std::optional<QByteArray> findLocalizedResource(const QString& module, const QString& type, const QString& name,
                                                const QString& language, QString* found)
{
    // For language "FRA", the names tried are nameFRA, nameFR, nameEN. For a two-letter language
    // only the full name and the EN name are tried.
    QStringList candidates{name + language};
    if (language.size() > 2)
        candidates << name + language.left(2);
    candidates << name + QStringLiteral("EN");
    for (const QString& candidate : candidates) {
        if (auto data = findResource(module, type, candidate)) {
            if (found)
                *found = candidate;
            return data;
        }
    }
    return std::nullopt;
}

QString loadString(const QString& module, int id)
{
    return stringTable(module).value(id);
}

bool hasString(const QString& module, int id)
{
    return stringTable(module).contains(id);
}

}  // namespace platform
