/*
 * Sends a registration record by modem. Run first turns the record into a packet, then opens a
 * status window and sets up the dialling device from the record's fields and the run options. It
 * dials, logs on through X25 when that was chosen, and exchanges packets with the service, then
 * runs each record of the reply as a remote command on the window. The status window is a
 * ModemStatus, by default the DialogStatus here: the device writes its status texts to its line,
 * and its idle callback moves the icon while the device waits. The window is disabled once the
 * status window opens and is enabled again on each path that follows.
 */
#include "launcher/registration/ModemRegistration.h"

#include "launcher/window/RegWind.h"

#include "regengine/core/Attachable.h"
#include "regengine/core/Clock.h"
#include "regengine/core/Displayer.h"
#include "regengine/core/Dumper.h"
#include "regengine/core/EngineTrace.h"
#include "regengine/core/FileDisplayer.h"
#include "regengine/core/ModalWait.h"
#include "regengine/core/StringTableMgr.h"
#include "regengine/transport/Packet.h"
#include "regengine/transport/PacketExchanger.h"
#include "regengine/transport/RemoteCommand.h"
#include "regengine/transport/TapiHayes.h"
#include "regengine/transport/X25.h"
#include "regengine/ui/dialogs/StatusDialog.h"

#include "platform/text/Ascii.h"
#include "platform/text/Format.h"
#include "platform/ui/Ui.h"

#include <QDir>

namespace launcher {

namespace {

const engine::FourCC kTable("RGWN");

// A status or message text by its number in the table kTable, with the English text handed to the
// lookup alongside the number.
QString text(int n, const char* english)
{
    return engine::GetTableString(QString::fromLatin1(english), n, kTable);
}

// The first `most` digits of a number, each as the ASCII digit the modem would dial.
QString digitsOf(const QString& number, qsizetype most)
{
    QString digits;
    for (const QChar c : platform::asciiDigitsAndDialSigns(number)) {
        // Characters that are not ASCII digits are skipped and do not count toward `most`: with
        // most 3, "+1 (800) 555" gives "180".
        if (digits.size() >= most)
            break;
        if (c >= u'0' && c <= u'9')
            digits += c;
    }
    return digits;
}

// A displayer that drops everything. Line hands it out when the dialog has no text item, so the
// device always has something to write to.
class Silent final : public engine::Displayer {
public:
    void Clear() override {}
    void Append(QStringView) override {}
};

// The first and last icon of the status dialog's animation.
constexpr int kFirstIcon = 2017;
constexpr int kLastIcon = 2018;

// The default status window: a modeless status dialog with one status line and an animated icon.
// Its cancel-flag pointer is the one the device is given.
class DialogStatus final : public ModemStatus {
public:
    explicit DialogStatus(QWidget* parent) : dialog_(engine::StatusDialog::kDefaultTemplate, parent) {}
    // Run's finish calls Close too, so a status window may be closed twice. Close clears the idle
    // callback before it destroys the window, so the callback is gone before the dialog is.
    ~DialogStatus() override { Close(); }
    void Open(int* cancelFlag) override
    {
        dialog_.CreateModeless();
        dialog_.SetCancelFlagPtr(cancelFlag);
        line_ = dialog_.SetTextItem(engine::StatusDialog::kTextItem);
        // One line shows the latest status: each write replaces the one before, line end
        // and all, so the line never ends up blank.
        if (line_ != nullptr)
            line_->SetClearFirst(true);
        dialog_.StartAnimation(engine::StatusDialog::kIconItem, kFirstIcon, kLastIcon);
        // The device's waits pump events through the idle target, which moves the icon.
        engine::SetIdleCallback(&DialogStatus::Animate, &dialog_);
    }
    engine::Displayer* Line() override { return line_ != nullptr ? line_ : &silent_; }
    void StopAnimation() override { dialog_.StopAnimation(0); }
    void Hide() override { dialog_.hide(); }
    void Close() override
    {
        engine::SetIdleCallback(nullptr, nullptr);
        dialog_.DestroyWindow();
    }

private:
    // The pointer is the dialog that Open registered with the idle callback.
    static void Animate(QObject* window) { static_cast<engine::StatusDialog*>(window)->Animate(); }

    engine::StatusDialog dialog_;
    engine::Displayer* line_ = nullptr;
    Silent silent_;
};

}  // namespace

// The status window Run uses when the options give no factory or the factory returns null.
std::unique_ptr<ModemStatus> MakeStatusDialog(QWidget* parent)
{
    return std::make_unique<DialogStatus>(parent);
}

// The service number is fixed when the program is built, by a macro.
QString DefaultServiceNumber()
{
    return QStringLiteral(OVEX_MODEM_SERVICE_NUMBER);
}

ModemRegistration::ModemRegistration(RegWind& window, const ModemRunOptions& options)
    : window_(window), options_(options)
{}

// X25 is used only for a number of at least 8 digits (the first 40 are compared) that neither
// holds the service's own digits nor starts with 1800 or 1888. For example, "1-800-555-0100" gives
// "18005550100", which starts with 1800, so the result is false.
bool ModemRegistration::ChooseX25(const QString& number, const QString& serviceNumber)
{
    const QString digits = digitsOf(number, 40);
    const QString own = digitsOf(serviceNumber, 40);
    if (digits.size() < 8)
        return false;
    if (!own.isEmpty() && digits.contains(own))
        return false;
    return !digits.startsWith(QLatin1String("1800")) && !digits.startsWith(QLatin1String("1888"));
}

bool ModemRegistration::Run(const engine::FieldList& record)
{
    // Clears the engine's cancel flag, so a cancel left over from an earlier run does not end this
    // one at its first check.
    engine::SetCancelFlag(0);
    // The record is made into its packet before anything is shown or dialled. A field the
    // packet cannot carry costs only itself; a record too long for a packet is refused here,
    // with the reason, not lost on the line.
    QStringList changes;
    const engine::FieldList carried = engine::Packet::Carried(record, engine::Packet::kSkipUnderscore, &changes);
    for (const QString& change : changes)
        engine::EngineTrace(QStringLiteral("Modem record: ") + change);
    engine::Packet fields;
    QString refused;
    if (!fields.AddFields(carried, engine::Packet::kSkipUnderscore, &refused)) {
        engine::EngineTrace(refused);
        platform::messageBox(QStringLiteral("Your registration was not sent. %1.").arg(refused),
                             QStringLiteral("Registration"), platform::mb::IconHand);
        window_.PerformEvent(engine::AttachEvent::RegisterFailed);
        return false;
    }
    fields.Finish();

    // The options may supply a status factory. An empty one, or one that returns null, falls back
    // to the dialog, with the window as its parent.
    std::unique_ptr<ModemStatus> status = options_.status ? options_.status() : nullptr;
    if (!status)
        status = MakeStatusDialog(&window_);
    // The status window and the device (see SetCancelFlag below) get the same cancel-flag pointer,
    // so a cancel set through one is seen by the other's checks.
    status->Open(engine::CancelFlagPointer());
    window_.setEnabled(false);

    // The modem: the modem page's choice when it has one.
    QString deviceName = record.GetField(engine::FourCC("CmDv"));
    QString modem = record.GetField(engine::FourCC("_MDM"));
    // A modem control on the page overrides both record fields. Its value becomes the device name
    // and, through toInt, the device index; a value that is not a number gives index 0.
    if (engine::QmWind* choice = window_.FindControl(engine::FourCC("_MDM"))) {
        deviceName = choice->GetValue();
        modem = deviceName;
    }
    engine::TapiHayes device(deviceName, options_.telephony);
    if (!modem.isEmpty())
        device.SetDeviceIndex(modem.toInt());
    device.SetCancelFlag(engine::CancelFlagPointer());
    // A clock in the options replaces the device's clock and its device clock. Without one, the
    // device keeps its own.
    if (options_.clock != nullptr) {
        device.SetClock(options_.clock);
        device.SetDeviceClock(options_.clock);
    }
    device.SetStatusDisplayer(status->Line());
    engine::Dumper dumper;
    engine::FileDisplayer dumpFile(options_.clock);
    // An FNAM field of "ModemDump", in any case, turns on a dump: ModemDump.txt in the dump
    // folder, or else in the current folder, plus echo mode 1 and a beep. If the file cannot be
    // opened, the dumper has no target but is still set on the device.
    if (record.GetField(engine::FourCC("FNAM")).compare(QLatin1String("ModemDump"), Qt::CaseInsensitive) == 0) {
        const QString folder = options_.dumpFolder.isEmpty() ? QDir::currentPath() : options_.dumpFolder;
        if (dumpFile.Open(QDir(folder).filePath(QStringLiteral("ModemDump.txt"))))
            dumper.Attach(&dumpFile);
        device.SetEchoMode(1);
        platform::beep(platform::mb::Ok);
    }
    device.SetDumper(&dumper);

    QString number = record.GetField(engine::FourCC("_CAL"));
    if (number.isEmpty())
        number = options_.serviceNumber;
    // X25 is chosen from the number before the dialling prefix is added, so a prefix never changes
    // the choice.
    window_.SetUseX25(ChooseX25(number, options_.serviceNumber));
    const QString prefix = record.GetField(engine::FourCC("dlpr"));
    if (!prefix.isEmpty())
        number.prepend(prefix);

    // finish ends every path from the dial on. It closes the status window, re-enables and raises
    // the window, and fires Registered only on success.
    const auto finish = [&](bool success) {
        status->Close();
        window_.setEnabled(true);
        window_.raise();
        window_.activateWindow();
        if (success)
            window_.PerformEvent(engine::AttachEvent::Registered);
        return success;
    };
    // fail shows the reason and waits the given ticks, then hangs up, closes the device and hides
    // the status window before handing over to finish.
    const auto fail = [&](const QString& shown, qint32 waitTicks) {
        device.ShowStatus(shown);
        device.WaitTicks(waitTicks);
        device.HangUp();
        device.Close();
        status->Hide();
        return finish(false);
    };

    // An emergency number is never dialled, whatever the prefix made of it. The "+" of an
    // international number is dialled as an international prefix, which begins with 0: a
    // number in Delhi (+91 11 ...) is no emergency number, however its "+" was typed.
    const QString first = digitsOf(platform::asciiDigitsAndDialSigns(number).replace(u'+', u'0'), 3);
    // Only the first three digits count, taken after the prefix. A match is refused before
    // anything is dialled, with no RegisterFailed event, and the window is re-enabled here because
    // finish is not used.
    if (first == QLatin1String("911")) {
        device.WaitTicks(10);
        status->Close();
        window_.setEnabled(true);
        platform::messageBox(platform::formatText(text(15, "%s is not a valid dialing prefix."), first), QString(),
                             platform::mb::IconHand);
        return false;
    }

    device.ShowStatus(text(1, "Checking for modem."));
    // The modem takes ASCII: a digit typed in another script is dialled as its ASCII digit, a
    // full-width dial sign as the sign.
    if (!device.Dial(platform::asciiDigitsAndDialSigns(number).toLatin1().constData())) {
        // A cancelled dial hangs up quietly: only a failure that was not cancelled fires
        // RegisterFailed.
        const bool cancelled = engine::CancelFlag() != 0;
        device.HangUp();
        device.ShowStatus(cancelled ? text(12, "Connection Cancelled.") : text(6, "Connection failed."));
        device.WaitTicks(35);
        device.Close();
        status->Hide();
        if (!cancelled)
            window_.PerformEvent(engine::AttachEvent::RegisterFailed);
        return finish(false);
    }
    engine::EngineTrace(QStringLiteral("Before Flush"));
    // A short wait and an input flush drop whatever input is already waiting before the exchange
    // begins.
    device.WaitTicks(5);
    device.FlushInput(10, 100);
    engine::EngineTrace(QStringLiteral("After Flush"));

    if (window_.GetUseX25()) {
        engine::X25 x25(&device);
        if (x25.Logon() != 0) {
            window_.PerformEvent(engine::AttachEvent::RegisterFailed);
            return fail(text(6, "X25 Connection failed."), 20);
        }
    }

    // The exchanger reports a failure by throwing an int. Every step from Start to the reply runs
    // inside this try, so any step's failure lands in the one handler. TYPE is "Order" once an
    // earlier exchange has finished, and "Register" otherwise.
    engine::Packet reply;
    try {
        engine::PacketExchanger exchanger(0, &device);
        exchanger.Start();
        engine::EngineTrace(QStringLiteral("After Exchg"));
        engine::FieldList request;
        request.SetField(engine::FourCC("TYPE"),
                         window_.IsExchangeFinished() ? QStringLiteral("Order") : QStringLiteral("Register"));
        engine::Packet type;
        type.AddFields(request);
        type.Finish();
        exchanger.SendPacket(type);
        device.ShowStatus(text(3, "Sending product information."));
        if (window_.GetHeaderPacket().GetLength() > 0)
            exchanger.SendPacket(window_.GetHeaderPacket());
        device.ShowStatus(text(4, "Sending your information."));
        exchanger.SendPacket(fields);
        device.ShowStatus(text(5, "Receiving information."));
        exchanger.ReceivePacket(reply, true, true, 0);
    } catch (int) {
        const bool cancelled = engine::CancelFlag() != 0;
        window_.PerformEvent(engine::AttachEvent::RegisterFailed);
        return fail(cancelled ? text(12, "Connection cancelled.") : text(6, "Connection failed."), cancelled ? 35 : 0);
    }
    // Once the reply is in, the animation stops and the line is dropped before the reply is acted
    // on, so remote commands run with the modem already closed.
    status->StopAnimation();
    device.WaitTicks(20);
    device.HangUp();
    device.Close();

    engine::PacketReadGuard(reply, true);
    quint32 position = 0;
    engine::RemoteRecord command;
    // Each record read from the reply runs as a remote command on the window, in order, until
    // ReadRecord finds no more.
    while (engine::ReadRecord(reply, position, command))
        window_.ExecuteRemoteCommand(command);
    engine::PacketReadGuard(reply, false);
    // Marks the exchange finished, so the next run sends the type "Order".
    window_.SetExchangeFinished(true);
    return finish(true);
}

}  // namespace launcher
