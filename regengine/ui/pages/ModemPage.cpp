/*
 * Keeps the modem registration page's panels in step with the chosen contact method: Show(true)
 * and OnNotify call ApplyMethodOptions, which runs ApplyOptions once, with no nested pass.
 * ApplyOptions shows the panel of the method chosen in ";MTH" and sets the location caption from
 * the two texts given to SetLocationTexts. It turns the modem-only controls on just while ";MDR"
 * is the selected member. It also shows or hides the other method choices from ";OTH".
 * FillModemList fills the modem list through ComLineMgr, using the telephony object that
 * SetTelephony stored for every page.
 */
#include "regengine/ui/pages/ModemPage.h"

#include "regengine/core/QmStringList.h"
#include "regengine/transport/ComLineMgr.h"
#include "regengine/ui/controls/QmCombo.h"
#include "regengine/ui/controls/QmGroupWindow.h"
#include "regengine/ui/element/QmControl.h"

#include "platform/text/Cut.h"

#include <QWidget>

namespace engine {

namespace {

// Shared by every page; FillModemList reads it only when the modem list is first filled.
platform::Telephony* g_telephony = nullptr;

struct MethodPanel {
    const char* method;
    const char* panel;
};
// Each method code names the panel that stays visible only while the cut ";MTH" value equals that
// code.
constexpr MethodPanel kPanels[] = {
    {";RPC", "-RMD"}, {";EMR", "-EMD"}, {";MDR", "-MMD"}, {";FMR", "-FMD"}, {";BRR", "-BMD"},
};
// Shown only while the other methods are offered; ";RPC" always stays.
constexpr const char* kOtherChoices[] = {";EMR", ";MDR", ";FMR", ";BRR", "-CIM", "-CM8", "-CFX", "-CML"};

constexpr int kMethodValueLimit = 64;

// Controls report Value(); any other element falls back to GetInt(), so one test serves both.
int ValueOf(QmWind* element)
{
    auto* control = dynamic_cast<QmControl*>(element);
    return control != nullptr ? control->Value() : element->GetInt();
}

void EnableElement(QmWind* element, bool enable)
{
    if (element != nullptr && element->GetWindow() != nullptr)
        element->GetWindow()->setEnabled(enable);
}

// Hidden and shown again: a group repaints its members after theirs changed.
void Repaint(QmWind* element)
{
    element->Show(false);
    element->Show(true);
}

}  // namespace

ModemPage::ModemPage(QmStrStream& script, QmWind* parent, const Background& background)
    : QmRegPage(script, parent, background)
{}

void ModemPage::SetTelephony(platform::Telephony* telephony)
{
    g_telephony = telephony;
}

void ModemPage::SetLocationTexts(const QString& whenOff, const QString& whenOn)
{
    locationOff_ = whenOff;
    locationOn_ = whenOn;
}

void ModemPage::ApplyMethodOptions()
{
    // Applying options shows, hides and changes members, which can notify this page again; the
    // flag stops a second pass from starting inside the first.
    if (applying_)
        return;
    applying_ = true;
    ApplyOptions();
    applying_ = false;
}

void ModemPage::ApplyOptions()
{
    QmWind* methods = FindByCode(FourCC(";MTH"));
    if (methods != nullptr) {
        // Cut to at most kMethodValueLimit characters before it is compared with the method codes.
        const QString chosen = platform::cutText(methods->GetValue(), kMethodValueLimit);
        for (const MethodPanel& entry : kPanels)
            ShowChild(FourCC(entry.panel), chosen == QLatin1String(entry.method));
    }

    QmWind* location = FindByCode(FourCC("LOCA"));
    QmWind* caption = FindByCode(FourCC("_CAL"));
    if (location != nullptr && caption != nullptr) {
        const bool on = ValueOf(location) != 0;
        caption->Show(on);
        caption->SetText(on ? locationOn_ : locationOff_);
        if (QmWind* clt = FindByCode(FourCC("-CLT")))
            clt->Show(on);
        // With location off the caption and "-CLT" were just hidden, so "-HID" is repainted to
        // drop them from view.
        if (!on) {
            if (QmWind* hid = FindByCode(FourCC("-HID")))
                Repaint(hid);
        }
    }

    if (methods != nullptr) {
        auto* group = dynamic_cast<QmGroupWindow*>(methods);
        QmWind* modemChoice = FindByCode(FourCC(";MDR"));
        // False when ";MTH" is not a group or ";MDR" is missing, so the location controls stay
        // disabled.
        const bool modem =
            group != nullptr && modemChoice != nullptr && static_cast<QmWind*>(group->GetSelected()) == modemChoice;
        ShowChild(FourCC("-HID"), modem);
        EnableElement(location, modem);
        EnableElement(FindByCode(FourCC("dlpr")), modem);
        EnableElement(caption, modem);
        EnableElement(FindByCode(FourCC("-CTD")), modem);
        if (modem)
            FillModemList();
    }

    QmWind* others = FindByCode(FourCC(";OTH"));
    if (others == nullptr)
        return;
    const bool show = ValueOf(others) != 0;
    if (!show) {
        if (auto* rip = dynamic_cast<QmControl*>(FindByCode(FourCC(";RIP"))))
            rip->SetValue(1);
    }
    for (const char* code : kOtherChoices)
        ShowChild(FourCC(code), show);
    // The group's members were shown or hidden above, so it is repainted to match.
    if (methods != nullptr)
        Repaint(methods);
}

// Filled once: a list that holds items already is the user's, and reading the lines again
// would open every port.
void ModemPage::FillModemList()
{
    auto* list = dynamic_cast<QmCombo*>(FindByCode(FourCC("_MDM")));
    if (list == nullptr || list->count() > 0)
        return;
    ComLineMgr manager(g_telephony);
    const std::unique_ptr<QmStringList> modems = manager.GetModemList();
    // A null list leaves the combo empty, so the next pass that selects the modem tries again.
    if (modems == nullptr)
        return;
    // Each entry is "name^device index": the name shows, the index is the value.
    list->AddFlags(QmChoiceFlag::HiddenValues);
    list->Fill(*modems);
}

bool ModemPage::Show(bool show)
{
    // Applied before the base shows the page, so it first appears with the right panels.
    if (show)
        ApplyMethodOptions();
    return QmRegPage::Show(show);
}

int ModemPage::OnNotify(QmWind* source, int code, int value)
{
    switch (code) {
    case QmNotify::ValueChanged:
        if (source != nullptr && source->GetCode() == FourCC(";OTH"))
            ApplyMethodOptions();
        // Consumed either way: a value change from any member other than ";OTH" goes nowhere
        // further.
        return 1;
    case QmNotify::ItemChosen:
    case QmNotify::SelectionChanged: ApplyMethodOptions(); return 1;
    default: return QmRegPage::OnNotify(source, code, value);
    }
}

}  // namespace engine
