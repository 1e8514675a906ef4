/*
 * Makes a push button that opens a menu of choices built from a string list. The chosen item's
 * text shows on the button, and its zero-based position is the value. Fill turns list entries into
 * actions, submenus and separators. It records each item's action, column and submenu under an id
 * equal to its list position plus one, and with hidden values it also builds a list of stored
 * strings. A chosen action runs Choose, which sets text and value, notifies and raises the
 * value-set event. SetTextNotify maps a text back to a position. A left click opens the menu, as
 * does releasing Space, Up or Down; Left and Right move focus.
 */
#include "regengine/ui/controls/QmPopup.h"

#include "regengine/core/Attachment.h"
#include "regengine/core/Constraint.h"
#include "regengine/core/QmRect.h"
#include "regengine/ui/controls/QmCombo.h"

#include "platform/text/Cut.h"
#include "platform/text/Format.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace engine {

namespace {

constexpr int kPopupKind = 3;
constexpr qsizetype kTitleLimit = 127;
constexpr qsizetype kNoSelectionLimit = 254;
// Validate compares at most this many characters of the value with the no-selection text.
constexpr qsizetype kValidatedLength = 99;

}  // namespace

QmPopup::QmPopup(QmStrStream& script, QmWind* parent, const QmStringList& list)
    : QmPushButton(script, parent, kPopupKind)
{
    // "_" means no title; Fill below sets noSelection_ again from whatever text it leaves showing.
    QString title = platform::cutText(GetText(), kTitleLimit);
    if (title == u"_")
        title.clear();
    SetText(title);
    noSelection_ = title;
    Fill(list);
}

QmPopup::QmPopup(const FourCC& code, const QmRect& rect, int id, int command, quint32 flags, QmWind* parent)
    : QmPushButton(code, rect, false, id, command, flags, parent, kPopupKind)
{}

QmPopup::~QmPopup() = default;

void QmPopup::Fill(const QmStringList& list)
{
    // A refill starts from nothing: old actions, items and hidden values go together.
    menu_.clear();
    items_.clear();
    values_.RemoveAll();
    SetDisplayName(list.GetName());
    itemCount_ = list.GetCount();
    const bool hidden = GetFlags() & QmChoiceFlag::HiddenValues;
    QMenu* into = &menu_;
    QString submenu;
    int column = 0;
    for (int i = 0; i < list.GetCount(); ++i) {
        QString text = *list.GetItem(i);
        // "->Name" opens a submenu that takes the items after it until a "--" line. With hidden
        // values every entry, markers included, adds one stored string, so values_ positions match
        // list positions.
        if (text.startsWith(QStringLiteral("->"))) {
            submenu = text.mid(2);
            into = menu_.addMenu(submenu);
            if (hidden)
                values_.AddString(submenu);
            continue;
        }
        if (text.startsWith(QStringLiteral("--"))) {
            into = &menu_;
            if (hidden)
                values_.AddString(text.mid(2));
            submenu.clear();
            continue;
        }
        if (text.startsWith(QStringLiteral("-|"))) {
            // "-|" starts a new column: the counter goes up and a separator stands in for the
            // break.
            text = text.mid(2);
            ++column;
            // Qt menus have no column break; the new column begins after a separator.
            into->addSeparator();
        }
        if (hidden) {
            // An item written as "Small^S" shows "Small" and stores "S"; with no caret the stored
            // value is the whole text.
            const qsizetype caret = text.indexOf(u'^');
            values_.AddString(caret < 0 ? text : text.mid(caret + 1));
            if (caret >= 0)
                text = text.left(caret);
        }
        const int id = i + 1;
        // Marker lines leave gaps in the ids; entries past kMaxItemId get no action but keep their
        // hidden value.
        if (id > kMaxItemId)
            continue;
        QAction* action = into->addAction(text);
        connect(action, &QAction::triggered, this, [this, id] { Choose(id); });
        items_.insert(id, Item{action, column, submenu});
    }
    // Without hidden values the button starts by showing the first list entry; with them it keeps
    // its title.
    if (!hidden && list.GetCount() > 0)
        SetText(*list.GetItem(0));
    noSelection_ = platform::cutText(GetText(), kNoSelectionLimit);
}

QString QmPopup::MenuText(int id) const
{
    const auto it = items_.constFind(id);
    return it != items_.cend() && it->action ? it->action->text() : QString();
}

int QmPopup::FindMenuText(const QString& text) const
{
    // Ids with no item are skipped; 0 means not found, since no item has id 0.
    for (int id = 1; id <= qMin(itemCount_, kMaxItemId); ++id) {
        if (items_.contains(id) && MenuText(id) == text)
            return id;
    }
    return 0;
}

int QmPopup::ColumnOf(int id) const
{
    // An unknown id gives a default Item: column 0 and no submenu.
    return items_.value(id).column;
}

QString QmPopup::SubmenuOf(int id) const
{
    return items_.value(id).submenu;
}

void QmPopup::Choose(int id)
{
    if (id < 1 || id > kMaxItemId)
        return;
    SetText(MenuText(id));
    // The value is zero-based: item id 3 sets value 2.
    SetValue(id - 1);
    Notify(QmNotify::ItemChosen, id);
    PerformEvent(AttachEvent::ValueSet);
}

void QmPopup::SetTextNotify(const QString& text)
{
    const bool hidden = GetFlags() & QmChoiceFlag::HiddenValues;
    // With values "Small^S" and "Large^L", the text "L" matches stored value 1. "Large" matches no
    // stored value but falls back to the shown text at position 1. A text that matches nothing
    // selects position 0.
    const int positions = hidden ? values_.GetCount() : itemCount_;
    int found = -1;
    int fallback = -1;
    for (int i = 0; i < positions && found < 0; ++i) {
        if (hidden) {
            if (*values_.GetItem(i) == text)
                found = i;
            else if (fallback < 0 && items_.contains(i + 1) && MenuText(i + 1) == text)
                fallback = i;
        } else if (items_.contains(i + 1) && MenuText(i + 1) == text) {
            found = i;
        }
    }
    if (found < 0)
        found = fallback >= 0 ? fallback : 0;
    QmWind::SetTextNotify(text);
    // SetValue then replaces the text with the matched item's menu text, or with empty text if
    // that position has no item.
    SetValue(found);
}

QString QmPopup::GetValue() const
{
    return GetText();
}

void QmPopup::GetValueAndStored(QString& value, std::optional<QString>* stored) const
{
    value = GetValue();
    if (stored == nullptr)
        return;
    if (GetFlags() & QmChoiceFlag::HiddenValues) {
        // The hidden value at the current position is stored, or an empty string if there is none;
        // without hidden values stored is reset.
        const QString* hidden = values_.GetItem(Value());
        *stored = hidden != nullptr ? *hidden : QString();
    } else {
        stored->reset();
    }
}

int QmPopup::SetValue(int value)
{
    const int old = QmPushButton::SetValue(value);
    // A position with no item, such as a marker line, leaves the button's text empty.
    SetText(MenuText(value + 1));
    return old;
}

bool QmPopup::Validate()
{
    Constraint* constraint = GetConstraint();
    // Required fails while the value still reads as the no-selection text; otherwise the Validated
    // event's attachments decide.
    if (constraint != nullptr && (constraint->GetFlags() & ConstraintFlag::Required) &&
        platform::cutText(GetValue(), kValidatedLength) == noSelection_) {
        constraint->ReportError(
            platform::formatText(ConstraintText(7, QStringLiteral("A selection must be made from the %s popup menu.")),
                                 GetDisplayName()),
            ConstraintText(2, QStringLiteral("Required")));
        return false;
    }
    return PerformEvent(AttachEvent::Validated);
}

void QmPopup::OpenMenu()
{
    menu_.popup(mapToGlobal(QPoint(0, 0)));
    // popup() returns at once, so the button is raised straight away rather than kept down while
    // the menu is open.
    setDown(false);
}

// Left empty: a popup does nothing when pressed as a push button.
void QmPopup::Pressed() {}

void QmPopup::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    OpenMenu();
    event->accept();
}

void QmPopup::mouseReleaseEvent(QMouseEvent* event)
{
    // The release is accepted without passing it to the push button.
    event->accept();
}

void QmPopup::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    // These keys are taken on press and acted on at release, so the push button never sees their
    // press.
    case Qt::Key_Right: event->accept(); return;
    default: QmPushButton::keyPressEvent(event);
    }
}

void QmPopup::keyReleaseEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Auto-repeated releases are skipped, so a held key opens the menu once.
        if (!event->isAutoRepeat())
            OpenMenu();
        return;
    case Qt::Key_Left:
    // Right moves focus to the next control and Left to the previous one.
    case Qt::Key_Right: focusNextPrevChild(event->key() == Qt::Key_Right); return;
    default: QmPushButton::keyReleaseEvent(event);
    }
}

}  // namespace engine
