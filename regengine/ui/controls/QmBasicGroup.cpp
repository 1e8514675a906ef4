/*
 * Groups script-defined controls into one window and manages how the keyboard reaches and moves
 * among them. The constructor reads a window line, optional hex flags and an optional quoted
 * label. Each widget child then gets the group as its event filter, so eventFilter sees the
 * members' key presses and focus arrivals. Arrow keys step among member buttons, and the NoTabStop
 * flag or oneTabItem_ decides whether Tab passes through the group or enters it at one entry
 * widget. QmMultiGroup's value joins its members' values, and setting it marks the members that
 * make up the text.
 */
#include "regengine/ui/controls/QmBasicGroup.h"

#include "regengine/core/QmStrStream.h"
#include "regengine/core/ScriptReading.h"
#include "regengine/ui/element/QmControl.h"

#include "platform/text/Cut.h"

#include <QAbstractButton>
#include <QApplication>
#include <QChildEvent>
#include <QFocusEvent>
#include <QKeyEvent>

namespace engine {

namespace {

// Each member's value is cut to this length both when joining and when matching, so both compare
// the same text.
constexpr qsizetype kMemberValueLimit = 256;

bool isTabItem(const QWidget* w, const QWidget* top)
{
    // A widget counts only if it takes Tab focus, is enabled, and is visible within, and belongs
    // to, that same top window.
    return (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(top) && w->window() == top;
}

}  // namespace

QmBasicGroup::QmBasicGroup(QmStrStream& script, QmWind* parent) : QmBasicWindow(parent)
{
    ReadWindowLine(script);
    quint32 flags = 0;
    if (script.readHex(flags))
        SetFlags(flags);
    SkipLineBlanks(script);
    if (script.peek() == u'"')
        SetLabel(ReadScriptToken(script));
    // The group frame takes no focus unless SetOneTabItem turns it on.
    setFocusPolicy(Qt::NoFocus);
    if (GetFlags() & QmGroupFlag::Hidden)
        hide();
}

QmBasicGroup::~QmBasicGroup() = default;

void QmBasicGroup::SetTextNotify(const QString&) {}

QString QmBasicGroup::GetValue() const
{
    return {};
}

void QmBasicGroup::SetOneTabItem(bool on)
{
    oneTabItem_ = on;
    // Tab reaches the group itself only in one-item mode with NoTabStop clear; focusInEvent then
    // hands the focus on.
    setFocusPolicy(on && (GetFlags() & QmGroupFlag::NoTabStop) == 0 ? Qt::TabFocus : Qt::NoFocus);
}

QWidget* QmBasicGroup::FirstTabMember() const
{
    // Members are taken in GetChildren order, not focus-chain order; the result is nullptr when
    // none qualifies.
    for (QmWind* member : GetChildren()) {
        QWidget* w = member != nullptr ? member->GetWindow() : nullptr;
        if (w != nullptr && isTabItem(w, window()))
            return w;
    }
    return nullptr;
}

bool QmBasicGroup::FocusOutside(bool forward)
{
    const QWidget* top = window();
    QWidget* w = forward ? nextInFocusChain() : previousInFocusChain();
    // Walks the chain from the group in the given direction, skipping the group's own descendants,
    // until it comes back round to the group. It returns false when nothing outside takes Tab.
    while (w != nullptr && w != this) {
        if (!isAncestorOf(w) && isTabItem(w, top)) {
            w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
    }
    return false;
}

// Members are watched from the moment they join, so the keyboard's way into the group is
// the group's own whichever member Qt's focus chain would reach first.
void QmBasicGroup::childEvent(QChildEvent* event)
{
    if (event->added() && event->child()->isWidgetType())
        event->child()->installEventFilter(this);
    QmBasicWindow::childEvent(event);
}

// As in a dialog's group of buttons: the arrows step through the members that take the
// focus, wrapping at either end, and never out of the group (Tab does that). A radio group
// selects the member reached; the others only move the focus, Space then changes it.
bool QmBasicGroup::ArrowPressed(QObject* watched, const QKeyEvent& key)
{
    int step = 0;
    if (key.key() == Qt::Key_Up || key.key() == Qt::Key_Left)
        step = -1;
    else if (key.key() == Qt::Key_Down || key.key() == Qt::Key_Right)
        step = 1;
    auto* button = qobject_cast<QAbstractButton*>(watched);
    if (step == 0 || (key.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || button == nullptr ||
        button->parentWidget() != this || ArrowKeyRule() == ArrowKeys::Ignored)
        return false;
    QList<QWidget*> members;
    for (QmWind* member : GetChildren()) {
        QWidget* w = member != nullptr ? member->GetWindow() : nullptr;
        if (w != nullptr && (w == button || isTabItem(w, window())))
            members.append(w);
    }
    // The pressed button is always in the list, even when it takes no Tab, so its place is found.
    // Example: with three members, Up on the first gives (0 - 1 + 3) % 3 = 2, the last.
    const qsizetype at = members.indexOf(button);
    if (at < 0)
        return false;
    QWidget* next = members[(at + step + members.size()) % members.size()];
    if (next != button)
        next->setFocus(Qt::OtherFocusReason);
    auto* nextButton = qobject_cast<QAbstractButton*>(next);
    if (ArrowKeyRule() == ArrowKeys::MoveAndSelect && nextButton != nullptr && !nextButton->isChecked())
        nextButton->click();
    // The key is consumed even when the focus stays, as with a single member.
    return true;
}

bool QmBasicGroup::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && ArrowPressed(watched, *static_cast<QKeyEvent*>(event)))
        return true;
    if (event->type() != QEvent::FocusIn)
        return QmBasicWindow::eventFilter(watched, event);
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    // Focus given by mouse, shortcut or code is left alone.
    if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason)
        return false;
    if (GetFlags() & QmGroupFlag::NoTabStop) {
        // The Tab carries on past the group in the same direction; returning false still lets the
        // member receive its focus event.
        FocusOutside(reason == Qt::TabFocusReason);
        return false;
    }
    if (oneTabItem_) {
        QWidget* entry = EntryWidget();
        if (entry != nullptr && entry != watched)
            entry->setFocus(Qt::OtherFocusReason);
    }
    return false;
}

void QmBasicGroup::focusInEvent(QFocusEvent* event)
{
    QWidget* entry = oneTabItem_ ? EntryWidget() : nullptr;
    if (entry != nullptr && entry != this)
        entry->setFocus(Qt::OtherFocusReason);
    else
        QmBasicWindow::focusInEvent(event);
}

bool QmBasicGroup::focusNextPrevChild(bool next)
{
    QWidget* focused = QApplication::focusWidget();
    if (oneTabItem_ && focused != nullptr && isAncestorOf(focused))
        return FocusOutside(next) || QmBasicWindow::focusNextPrevChild(next);
    return QmBasicWindow::focusNextPrevChild(next);
}

QmMultiGroup::QmMultiGroup(QmStrStream& script, QmWind* parent) : QmBasicGroup(script, parent)
{
    if ((GetFlags() & QmGroupFlag::KeepBorder) == 0)
        RemoveBorder();
}

QString QmMultiGroup::GetValue() const
{
    QString joined;
    for (QmWind* member : GetChildren()) {
        if (member != nullptr)
            joined += platform::cutText(member->GetValue(), kMemberValueLimit);
    }
    return joined;
}

void QmMultiGroup::SetTextNotify(const QString& text)
{
    qsizetype at = 0;
    while (at < text.size()) {
        QmWind* found = nullptr;
        QString value;
        for (QmWind* member : GetChildren()) {
            if (member == nullptr)
                continue;
            value = platform::cutText(member->GetValue(), kMemberValueLimit);
            // Members are tried in child order, and the first whose non-empty value starts the
            // rest of the text wins. Empty values never match, so each step advances. Example:
            // values "A" and "B" with the text "BA" set B, then A.
            if (!value.isEmpty() && QStringView(text).mid(at).startsWith(value)) {
                found = member;
                break;
            }
        }
        // Text that is not made of member values stops the scan and keeps the members set so far;
        // unmatched members are not reset.
        if (found == nullptr)
            return;
        // A matched member that is not a QmControl is passed over without being set.
        if (auto* control = dynamic_cast<QmControl*>(found))
            control->SetValue(1);
        at += value.size();
    }
}

}  // namespace engine
