/*
 * Writes the page's private-prefs fields to a text file in the engine folder. PrivatePrefsText
 * builds the lines, PrivatePrefsFileName checks the name, and SavePrivatePrefs joins the two,
 * refusing a bad name before any file is opened.
 */
#include "launcher/registration/PrivatePrefs.h"

#include "regengine/core/EngineTrace.h"
#include "regengine/core/FieldList.h"
#include "regengine/core/FourCC.h"
#include "regengine/core/QmPrefFile.h"
#include "regengine/core/QmStringList.h"
#include "regengine/core/RegRecordLists.h"

#include "platform/shell/Shell.h"
#include "platform/text/Format.h"

namespace launcher {

using namespace engine;

QByteArray PrivatePrefsText(const FieldList& pageFields, const QmStringList* list)
{
    QString text;
    auto line = [&](const FourCC& code) {
        // A code that LineHoldsCode rejects is skipped whole, so no partial line is written.
        if (!RegRecordLists::LineHoldsCode(code, "Private prefs"))
            return;
        text += FieldCodeToString(code);
        text += QLatin1Char(':');
        // One line a field: a value's own line break would start another, read as a field.
        text += RegRecordLists::RecordValue(pageFields.GetField(code));
        text += QStringLiteral("\r\n");
    };
    if (list != nullptr) {
        for (int i = 0; i < list->GetCount(); ++i) {
            if (const QString* item = list->GetItem(i))
                line(FourCC(QStringView(*item).left(20)));
        }
    } else {
        line(FourCC("SRNM"));
    }
    return text.toLatin1();
}

QString PrivatePrefsFileName(const QString& name)
{
    QString plain = name;
    if (plain.startsWith(QLatin1Char('\\')) || plain.startsWith(QLatin1Char('/')))
        plain.remove(0, 1);
    // An empty result means refused. SavePrivatePrefs tells this apart from an empty input name by
    // checking that case first.
    return platform::isPlainFileName(plain) ? plain : QString();
}

bool SavePrivatePrefs(const QString& name, const FieldList& pageFields, const QmStringList* list)
{
    if (name.isEmpty())
        return false;
    const QString plain = PrivatePrefsFileName(name);
    if (plain.isEmpty()) {
        EngineTrace(
            platform::formatText(QStringLiteral("Private prefs %s refused: not a file of the engine folder"), name));
        return false;
    }
    // The separator that PrivatePrefsFileName stripped is put back in the form given to
    // QmPrefFile.
    QmPrefFile file(QLatin1Char('/') + plain);
    if (!file.IsOpened())
        return false;
    return file.Write(PrivatePrefsText(pageFields, list));
}

}  // namespace launcher
