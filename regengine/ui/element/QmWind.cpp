/*
 * Implements a tree of elements, each wrapping an optional QWidget to which geometry, text,
 * selection, font and enabling calls go; without a widget those calls do nothing or give empty
 * values. A parent owns its children: the constructor taking a parent registers the child, and the
 * destructor deletes every child still listed, then unregisters itself. Notifications go up
 * through OnNotify from element to parent and out to each listener, and Lock silences an element's
 * Notify. Text is read and written per widget kind, a "display^stored" text can be split in two,
 * and Validate runs the constraint before the Validated event.
 */
#include "regengine/ui/element/QmWind.h"

#include "regengine/core/Constraint.h"
#include "regengine/ui/display/DialogItem.h"
#include "regengine/ui/graphics/QmFont.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <limits>

namespace engine {

namespace {

// Read and written only through GetDefaultFlags and SetDefaultFlags here.
quint32 g_defaultFlags = 0;

// Selects from `start` to `end` in a text document; -1 as the end means its end.
template <typename Edit>
void selectInDocument(Edit* edit, int start, int end)
{
    QTextCursor cursor = edit->textCursor();
    const int length = int(edit->toPlainText().size());
    // A negative start clears the selection; otherwise both ends are clamped to the text length,
    // so start 3, end 20 on 10 characters selects 3 to 10.
    if (start < 0) {
        cursor.clearSelection();
    } else {
        const int from = qMin(start, length);
        const int to = end < 0 ? length : qMin(end, length);
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
    }
    edit->setTextCursor(cursor);
}

// A document's text as it was typed: toPlainText() would give a no-break space as a blank.
// Blocks end in paragraph separators there, which read as line breaks.
QString documentText(const QTextDocument* document)
{
    return document->toRawText().replace(QChar::ParagraphSeparator, u'\n');
}

}  // namespace

// Reads an optional sign and decimal digits after blanks, space or codes 9 to 13; " -42abc" gives
// -42, and text without digits gives 0.
int LeadingDecimal(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || (text[i].unicode() >= 9 && text[i].unicode() <= 13)))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    qint64 n = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        n = n * 10 + (text[i].unicode() - u'0');
        // Stopping just past INT_MAX + 1 keeps the 64-bit sum from overflowing on long digit runs
        // while still letting "-2147483648" reach INT_MIN exactly.
        if (n > qint64(std::numeric_limits<int>::max()) + 1)
            break;
    }
    if (negative)
        n = -n;
    // Out-of-range values clamp: "99999999999" gives INT_MAX.
    return int(qBound(qint64(std::numeric_limits<int>::min()), n, qint64(std::numeric_limits<int>::max())));
}

QString WindowText(const QWidget* window)
{
    if (window == nullptr)
        return {};
    if (const auto* edit = qobject_cast<const QLineEdit*>(window))
        return edit->text();
    if (const auto* edit = qobject_cast<const QPlainTextEdit*>(window))
        return documentText(edit->document());
    if (const auto* edit = qobject_cast<const QTextEdit*>(window))
        return edit->toPlainText();
    if (const auto* label = qobject_cast<const QLabel*>(window))
        return label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(window))
        return button->text();
    if (const auto* combo = qobject_cast<const QComboBox*>(window))
        return combo->currentText();
    if (const auto* box = qobject_cast<const QGroupBox*>(window))
        return box->title();
    // Widgets of no listed kind report their window title.
    return window->windowTitle();
}

void SetWindowText(QWidget* window, const QString& text)
{
    if (window == nullptr)
        return;
    if (auto* combo = qobject_cast<QComboBox*>(window)) {
        // A non-editable combo selects the matching item; findText gives -1 when none matches,
        // which leaves no item selected.
        if (combo->isEditable())
            combo->setEditText(text);
        else
            combo->setCurrentIndex(combo->findText(text));
        return;
    }
    if (auto* box = qobject_cast<QGroupBox*>(window)) {
        box->setTitle(text);
        return;
    }
    // The window title is the fallback when SetWidgetText reports it did not set the text.
    if (!SetWidgetText(window, text))
        window->setWindowTitle(text);
}

QmWind::QmWind()
{
    Reset();
}

QmWind::QmWind(QmWind* parent)
{
    Reset();
    if (parent != nullptr) {
        parent->AddChild(this);
        parent_ = parent;
    }
}

QmWind::~QmWind()
{
    // A locked element's Notify returns at once, so nothing is reported while it is being taken
    // apart.
    lock_ = true;
    // Each child is taken out before it is destroyed, so a child that does not name this
    // element as its parent cannot leave a dangling entry behind.
    while (children_.GetCount() > 0) {
        QmWind* child = *children_.At(0);
        children_.RemoveAt(0);
        if (child != nullptr) {
            // Clearing the child's parent keeps its destructor from calling RemoveChild back on
            // this element.
            child->parent_ = nullptr;
            delete child;
        }
    }
    if (parent_ != nullptr)
        parent_->RemoveChild(this);
    parent_ = nullptr;
    stored_.reset();
    hint_.reset();
    // Here rather than in ~Attachable, so attachments told of the end still see an element.
    DestroyHooks();
}

QmRect QmWind::GetRect() const
{
    if (window_ == nullptr)
        return {};
    const QRect g = window_->geometry();
    // The rectangle's right and bottom are one past the widget: x 10, width 100 gives left 10,
    // right 110.
    return QmRect(g.x(), g.y(), g.x() + g.width(), g.y() + g.height());
}

void QmWind::SetRect(const QmRect& rect)
{
    if (window_ == nullptr)
        return;
    // An inverted rectangle gives zero width or height rather than a negative one.
    window_->setGeometry(rect.left, rect.top, qMax(0, rect.right - rect.left), qMax(0, rect.bottom - rect.top));
}

void QmWind::OffsetBy(int dx, int dy)
{
    QmRect r = GetRect();
    // Without a widget GetRect is empty and SetRect ignores the result, so moving does nothing.
    r.Set(r.left + dx, r.top + dy, r.right + dx, r.bottom + dy);
    SetRect(r);
}

void QmWind::MoveTo(int x, int y)
{
    const QmRect r = GetRect();
    OffsetBy(x - r.left, y - r.top);
}

void QmWind::Resize(int width, int height)
{
    QmRect r = GetRect();
    // The top-left corner stays put; only right and bottom move.
    r.right = r.left + width;
    r.bottom = r.top + height;
    SetRect(r);
}

bool QmWind::IsVisible() const
{
    return true;
}

bool QmWind::Show(bool show)
{
    // The state is read before the change, so the caller gets the previous visibility.
    const bool visible = IsVisible();
    if (window_ != nullptr)
        window_->setVisible(show);
    return visible;
}

FourCC QmWind::GetCode() const
{
    return code_;
}

void QmWind::SetCode(const FourCC& code)
{
    code_ = code;
}

void QmWind::SetText(const QString& text)
{
    if (window_ != nullptr)
        SetWindowText(window_, text);
    // With TextIsHint, only the first text set becomes the hint; later texts do not replace it.
    if ((flags_ & QmFlag::TextIsHint) && !hint_)
        SetHint(text);
}

QString QmWind::GetText() const
{
    return window_ != nullptr ? WindowText(window_) : QString();
}

void QmWind::SetTextNotify(const QString& text)
{
    SetText(text);
    // Clear goes through here, so clearing also fires the ValueSet event.
    PerformEvent(AttachEvent::ValueSet);
}

int QmWind::GetInt() const
{
    // GetValue's leading number, with LeadingDecimal's clamping and 0 when none is there.
    return LeadingDecimal(GetValue());
}

void QmWind::GetValueAndStored(QString& value, std::optional<QString>* stored) const
{
    value = GetValue();
    if (stored != nullptr)
        *stored = stored_;
}

QString QmWind::GetValue() const
{
    return GetText();
}

std::optional<QString> QmWind::GetStoredValue() const
{
    return stored_;
}

QString QmWind::GetDisplayName() const
{
    // Without a display name the field code's text stands in.
    return displayName_.isEmpty() ? FieldCodeToString(code_) : displayName_;
}

void QmWind::SetControlId(int id)
{
    if (window_ != nullptr)
        window_->setProperty(kDialogItemIdProperty, id);
}

int QmWind::GetControlId() const
{
    // Without a widget, or with the property never set, the id reads as 0.
    return window_ != nullptr ? window_->property(kDialogItemIdProperty).toInt() : 0;
}

int QmWind::OnNotify(QmWind* source, int code, int value)
{
    // The root's parent is null, so a notification nobody handles ends as 0.
    return parent_ != nullptr ? parent_->OnNotify(source, code, value) : 0;
}

void QmWind::Notify(int code, int value)
{
    if (lock_)
        return;
    OnNotify(this, code, value);
    // By index: a listener may add listeners while it is told.
    for (int i = 0; i < listeners_.GetCount(); ++i) {
        if (QmWind* listener = *listeners_.At(i))
            listener->OnNotify(this, code, value);
    }
}

void QmWind::AddListener(QmWind* element)
{
    listeners_.Add(element);
}

int QmWind::CountChildren() const
{
    return children_.GetCount();
}

void QmWind::AddChild(QmWind* element)
{
    children_.Add(element);
}

// Depth-first in child order, this element first; the first match wins when codes repeat.
QmWind* QmWind::FindByCode(const FourCC& code)
{
    if (code_ == code)
        return this;
    for (QmWind* child : children_) {
        if (child == nullptr)
            continue;
        if (QmWind* found = child->FindByCode(code))
            return found;
    }
    return nullptr;
}

QmWind* QmWind::FindByText(const QString& text)
{
    // An empty text never matches, even an element whose text is empty.
    if (text.isEmpty())
        return nullptr;
    if (GetText() == text)
        return this;
    for (QmWind* child : children_) {
        if (child == nullptr)
            continue;
        if (QmWind* found = child->FindByText(text))
            return found;
    }
    return nullptr;
}

const QmList<QmWind*>& QmWind::GetChildren() const
{
    return children_;
}

quint32 QmWind::GetFlags() const
{
    return flags_;
}

quint32 QmWind::SetFlags(quint32 flags)
{
    // Returns the old flags so a caller can restore them afterwards; Lock does the same.
    const quint32 old = flags_;
    flags_ = flags;
    return old;
}

void QmWind::AddFlags(quint32 bits)
{
    flags_ |= bits;
}

bool QmWind::Lock(bool lock)
{
    const bool old = lock_;
    lock_ = lock;
    return old;
}

void QmWind::SetConstraint(Constraint* constraint)
{
    constraint_ = constraint;
}

bool QmWind::Validate()
{
    if (constraint_ != nullptr) {
        const QString value = GetValue();
        // The constraint gets the display name only when one was set, null otherwise; a failed
        // check returns before the Validated event runs.
        if (!constraint_->Validate(value, displayName_.isEmpty() ? nullptr : &displayName_))
            return false;
    }
    return PerformEvent(AttachEvent::Validated);
}

void QmWind::SetSel(int start, int end)
{
    if (window_ == nullptr)
        return;
    // Focus comes first, so the selection is made on the focused widget.
    window_->setFocus();
    if (auto* edit = qobject_cast<QLineEdit*>(window_)) {
        if (start < 0) {
            edit->deselect();
            return;
        }
        const int length = int(edit->text().size());
        const int from = qMin(start, length);
        const int to = end < 0 ? length : qMin(end, length);
        // QLineEdit takes a start and a length: start 2, end 5 selects 3 characters.
        edit->setSelection(from, qMax(0, to - from));
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(window_)) {
        selectInDocument(text, start, end);
    } else if (auto* rich = qobject_cast<QTextEdit*>(window_)) {
        selectInDocument(rich, start, end);
    }
}

void QmWind::ApplyFont(const QmFont* font)
{
    if (font == nullptr)
        return;
    // The widget's font changes only when the font carries one, but alignment and colours are
    // always applied.
    if (window_ != nullptr && font->HasFont())
        window_->setFont(font->GetFont());
    SetAlignment(font->GetFirstLetter(), font->GetSecondLetter());
    textColor_ = {font->GetRed(), font->GetGreen(), font->GetBlue()};
    // The font colour starts equal to the text colour; SetTextColor later changes the text colour
    // alone.
    fontColor_ = textColor_;
    UpdateColors();
}

void QmWind::ShowChild(const FourCC& code, bool show)
{
    if (QmWind* child = FindByCode(code))
        child->Show(show);
}

void QmWind::EnableChild(const FourCC& code, bool enable)
{
    QmWind* child = FindByCode(code);
    if (child != nullptr && child->window_ != nullptr)
        child->window_->setEnabled(enable);
}

void QmWind::SetAlignment(QChar, QChar) {}

void QmWind::RemoveBorder()
{
    // QLineEdit is not a QFrame, so its frame is switched off on its own.
    if (auto* edit = qobject_cast<QLineEdit*>(window_))
        edit->setFrame(false);
    else if (auto* frame = qobject_cast<QFrame*>(window_))
        frame->setFrameShape(QFrame::NoFrame);
}

void QmWind::SetHint(const std::optional<QString>& text)
{
    hint_ = text;
}

std::optional<QString> QmWind::GetHint() const
{
    return hint_;
}

void QmWind::Clear()
{
    SetTextNotify(QString());
}

void QmWind::UpdateColors()
{
    for (QmWind* child : children_) {
        if (child != nullptr)
            child->UpdateColors();
    }
}

quint32 QmWind::GetTextColor() const
{
    // Packs as 0x00BBGGRR from each component's low 8 bits: red 255, green 128, blue 0 gives
    // 0x000080FF.
    return quint32(quint8(textColor_.red)) | quint32(quint8(textColor_.green)) << 8 |
           quint32(quint8(textColor_.blue)) << 16;
}

quint32 QmWind::GetFontColor() const
{
    return quint32(quint8(fontColor_.red)) | quint32(quint8(fontColor_.green)) << 8 |
           quint32(quint8(fontColor_.blue)) << 16;
}

// Splits at the first caret: "Visa^VI" shows "Visa" and stores "VI"; without a caret nothing
// changes.
void QmWind::SplitDisplayValue()
{
    const QString text = GetText();
    const qsizetype caret = text.indexOf(u'^');
    if (caret < 0)
        return;
    SetText(text.left(caret));
    stored_ = text.mid(caret + 1);
}

void QmWind::RemoveChild(QmWind* element)
{
    // Removes only the first entry for the element.
    for (int i = 0; i < children_.GetCount(); ++i) {
        if (*children_.At(i) == element) {
            children_.RemoveAt(i);
            return;
        }
    }
}

void QmWind::SetDisplayName(const QString& name)
{
    displayName_ = name;
}

void QmWind::Reset()
{
    // Unregisters from the parent before clearing the link, so the old parent keeps no entry for
    // it.
    if (parent_ != nullptr)
        parent_->RemoveChild(this);
    parent_ = nullptr;
    window_ = nullptr;
    flags_ = 0;
    lock_ = false;
    constraint_ = nullptr;
    stored_.reset();
    hint_.reset();
    label_.clear();
}

void QmWind::SetTextColor(qint16 red, qint16 green, qint16 blue)
{
    textColor_ = {red, green, blue};
}

QWidget* QmWind::ParentWindowOf(QmWind* parent)
{
    // Null for a missing parent or one without a widget.
    return parent != nullptr ? parent->GetWindow() : nullptr;
}

quint32 QmWind::GetDefaultFlags()
{
    return g_defaultFlags;
}

void QmWind::SetDefaultFlags(quint32 flags)
{
    g_defaultFlags = flags;
}

}  // namespace engine
