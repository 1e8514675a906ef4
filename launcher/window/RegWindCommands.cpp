// The registration window's commands: the table OnNotify dispatches by number, Cancel and
// the keys and close that stand for it, the queued language changes and the links it
// opens.
#include "launcher/window/RegWind.h"

#include "regengine/core/EngineTrace.h"
#include "regengine/core/LangCode.h"
#include "regengine/core/ModalWait.h"
#include "regengine/core/SerialNumberMaker.h"

#include "platform/nls/Nls.h"
#include "platform/shell/Shell.h"
#include "platform/text/Ascii.h"
#include "platform/text/Cut.h"
#include "platform/text/Format.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QUrl>

using namespace engine;

namespace launcher {

namespace {

// Sizes of the texts commands read from their controls.
constexpr qsizetype kLinkLimit = 2047;
// Cut length for a page target read from a control; the cut text is then taken as a page index
// when all digits, or else as a page name.
constexpr qsizetype kPageTargetLimit = 19;

// The language combo: its choice rebuilds the pages, and it is looked up again afterwards because
// the rebuild replaces it.
const FourCC kLanguageControl("C-Lng");

// Dialog id of Cancel; closing the window and Escape both arrive here through OnCommandRange.
constexpr int kIdCancel = 2;

// The relative page moves by command number.
int relativeMove(int command)
{
    // Each back/forward pair moves by one distance, e.g. 2007 from page 5 asks for page 2;
    // GoToPage clamps an index that falls outside the pages. Zero means the code is no relative
    // move.
    switch (command) {
    case 2004: return -2;
    case 2005: return 2;
    case 2007: return -3;
    case 2008: return 3;
    case 2009: return -5;
    case 2010: return 5;
    case 2014: return -4;
    case 2015: return 4;
    case 2018: return -6;
    case 2020: return 6;
    case 2021: return -7;
    case 2022: return 7;
    case 2023: return -8;
    case 2024: return 8;
    case 2025: return -9;
    case 2026: return 9;
    case 2027: return -10;
    case 2028: return 10;
    default: return 0;
    }
}

// Only ASCII digits count. An empty target is not decimal, so it goes to GoToPageByName, which
// falls back to the first page.
bool isDecimal(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

}  // namespace

// ---- Commands -------------------------------------------------------------------------

int RegWind::OnNotify(QmWind* source, int code, int value)
{
    // Whether this notification counts as a command for the quit-after-thank-you check below; a
    // choice from another combo, or an unknown code outside 2000..2028, does not.
    bool command = true;
    switch (code) {
    case RegCommand::SaveAndQuit:
        CollectPageFields(false);
        SavePrefs();
        QuitWithExitCode();
        break;
    case RegCommand::Register:
    case RegCommand::RegisterValidated:
        // Register runs only when the page was collected; only 824 validates the input first.
        if (CollectPageFields(code == RegCommand::RegisterValidated) && Register(QString()))
            OnRegistered();
        break;
    case RegCommand::ScheduleReminder:
    case RegCommand::ScheduleReminderFromFinalPage:
        // The window stays on its page when no reminder could be scheduled.
        if (ScheduleReminder(code == RegCommand::ScheduleReminderFromFinalPage)) {
            setFocus();
            CollectPageFields(false);
            QuitWithExitCode();
        }
        break;
    case RegCommand::NeverRegister:
        DeleteReminder();
        WriteRegStatus(u'N');
        // Goes through the Quit command, so the page is collected before the program ends.
        OnNotify(this, RegCommand::Quit, 0);
        break;
    case RegCommand::SetReminder:
        SetReminder();
        QuitWithExitCode();
        break;
    case RegCommand::OpenWebRegistration:
        if (CollectPageFields(true)) {
            // The page moves forward before the browser opens; AddressForUser leaves field tags
            // empty for a plain-http site.
            OnNotify(this, RegCommand::NextPage, 0);
            OpenInShell(AddressForUser(settings_.webRegSite, false));
        }
        break;
    case RegCommand::AlreadyRegistered:
        ReadProductHeaders();
        WriteRegStatus(u'I');
        // Kept as the window's last status as well as written out.
        lastStatus_ = u'I';
        DeleteReminder();
        PerformEvent(AttachEvent::Registered);
        QuitWithExitCode();
        break;
    case RegCommand::Hyperlink:
        if (source != nullptr) {
            const std::optional<QString> stored = source->GetStoredValue();
            // A control's stored value is preferred to its shown text; application tags are
            // substituted too.
            OpenInShell(AddressForUser(platform::cutText(stored ? *stored : source->GetValue(), kLinkLimit), true));
        }
        break;
    case QmNotify::ItemChosen:
        command = source != nullptr && source->GetCode() == kLanguageControl;
        if (command)
            PostLanguageChange(value);
        break;
    case RegCommand::PreviousPage:
        if (currentPage_ > 0)
            GoToPage(currentPage_ - 1);
        break;
    case RegCommand::NextPage:
        // Moving forward needs a made serial number, either one still waiting to be stored or one
        // the maker reports as made; it is stored once the new page is shown.
        if (currentPage_ + 1 < pageCount_ && (serialMade_ || serialMaker_->CheckMade())) {
            GoToPage(currentPage_ + 1);
            StoreMadeSerialNumber();
        }
        break;
    case RegCommand::GoToPage:
    case RegCommand::GoToPageValidated: {
        if (!CollectPageFields(code == RegCommand::GoToPageValidated))
            break;
        QString target;
        // A non-zero value is the page index itself, e.g. 3 becomes "3" and then GoToPage(3).
        if (value != 0) {
            target = QString::number(value);
        } else if (source != nullptr) {
            const std::optional<QString> stored = source->GetStoredValue();
            target = platform::cutText(stored ? *stored : source->GetValue(), kPageTargetLimit);
        }
        // The page was just collected, validated or not by the command, so GoToPage must not
        // validate again; the previous setting comes back afterwards.
        const bool validate = validateOnForward_;
        validateOnForward_ = false;
        if (isDecimal(target))
            GoToPage(target.toInt());
        else
            GoToPageByName(target);
        validateOnForward_ = validate;
        break;
    }
    case RegCommand::BackToPreviousPage:
        if (previousPage_ >= 0)
            GoToPage(previousPage_);
        break;
    case RegCommand::ConditionalNextPage:
        // The pending number is stored first, so the maker's check below finds it made.
        StoreMadeSerialNumber();
        if (serialMaker_->CheckMade())
            GoToConditionalNextPage();
        break;
    case RegCommand::NavigateBack:
    case RegCommand::NavigateForward: OnNavCommand(code); break;
    case RegCommand::Quit:
        CollectPageFields(false);
        QuitWithExitCode();
        break;
    default:
        if (const int move = relativeMove(code); move != 0)
            GoToPage(currentPage_ + move);
        else
            command = code >= 2000 && code <= 2028;
        break;
    }
    // Once the thank-you page was opened, any command ends the program.
    if (command && quitAfterThankYou_) {
        CollectPageFields(false);
        QuitWithExitCode();
    }
    return 0;
}

void RegWind::OnCommandRange(int id)
{
    // Without a DEFAULTCANCELCMD, Cancel does nothing.
    if (id == kIdCancel && settings_.cancelCommand != 0)
        OnNotify(this, settings_.cancelCommand, 0);
}

void RegWind::OnNavCommand(int code)
{
    if (code == RegCommand::NavigateBack)
        OnNotify(this, RegCommand::PreviousPage, 0);
    else if (code == RegCommand::NavigateForward)
        OnNotify(this, RegCommand::NextPage, 0);
}

// Closing the window is its Cancel: the script decides what that does.
void RegWind::closeEvent(QCloseEvent* event)
{
    // The window is not closed here; only the cancel command may end the program.
    event->ignore();
    OnCommandRange(kIdCancel);
}

void RegWind::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        OnCommandRange(kIdCancel);
        return;
    }
    QWidget::keyPressEvent(event);
}

void RegWind::QuitWithExitCode()
{
    PostQuitWithExitCode();
}

// ---- Steps of later runs -------------------------------------------------------------

// ---- Language changes -----------------------------------------------------------------

void RegWind::PostLanguageChange(int index)
{
    // Queued, so the pages are rebuilt after this notification has returned rather than while the
    // combo that sent it is still reporting.
    QMetaObject::invokeMethod(
        this, [this, index] { OnLanguageChange(index); }, Qt::QueuedConnection);
}

void RegWind::PostAutoLanguage()
{
    QMetaObject::invokeMethod(
        this, [this] { OnAutoLanguage(); }, Qt::QueuedConnection);
}

void RegWind::OnLanguageChange(int index)
{
    QmWind* chooser = FindControl(kLanguageControl);
    if (chooser == nullptr)
        return;
    const std::optional<QString> stored = chooser->GetStoredValue();
    const QString chosen = stored ? *stored : chooser->GetValue();
    // The first two characters of the chosen value make the language code.
    ReloadForLanguage(LangCode(QStringView(chosen).left(2)));
    if (QmWind* rebuilt = FindControl(kLanguageControl)) {
        // The rebuilt combo shows the chosen entry again.
        if (auto* combo = qobject_cast<QComboBox*>(rebuilt->GetWindow()))
            combo->setCurrentIndex(index);
    }
}

void RegWind::OnAutoLanguage()
{
    // Static, so the automatic change runs once per process, even for a later window.
    static bool done = false;
    if (done)
        return;
    done = true;
    // The system's language abbreviation, upper-cased and translated to the engine's code.
    const LangCode language = LangCode::Translate(LangCode(platform::asciiUpper(platform::languageAbbreviation())));
    if (language != LangCode::Current())
        ReloadForLanguage(language);
}

// ---- Links ----------------------------------------------------------------------------

bool RegWind::OpenInShell(const QString& text)
{
    QString error;
    // Only http, https and mailto addresses are opened; any other text fails, and its error is
    // traced.
    if (!platform::openWebOrMailAddress(text, &error)) {
        EngineTrace(error);
        return false;
    }
    return true;
}

}  // namespace launcher
