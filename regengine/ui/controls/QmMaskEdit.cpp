/*
 * Sends every change to a mask edit through its key filter, not through the widget. KeyPressed
 * lets caret moves, selection and copy reach the widget. It sends Paste down the inherited path,
 * whose virtual TypeText call comes back here, and gives Backspace and Delete to the filter.
 * Printable keys go to TypeText. Each filter step works on a snapshot of text, selection and caret
 * and writes the result back with Replace. typed_ keeps the last snapshot, so the filter's memory
 * of the last key holds only while the text and caret stay as it left them.
 */
#include "regengine/ui/controls/QmMaskEdit.h"

#include "regengine/core/Constraint.h"
#include "regengine/core/KeyFilter.h"

#include <QKeyEvent>

namespace engine {

namespace {

// Keys that only move the caret, select or copy: the widget handles them as it would.
bool movesOrCopies(QKeyEvent* event)
{
    static const QKeySequence::StandardKey kKeys[] = {
        QKeySequence::MoveToNextChar,        QKeySequence::MoveToPreviousChar,  QKeySequence::MoveToNextWord,
        QKeySequence::MoveToPreviousWord,    QKeySequence::MoveToStartOfLine,   QKeySequence::MoveToEndOfLine,
        QKeySequence::MoveToStartOfDocument, QKeySequence::MoveToEndOfDocument, QKeySequence::SelectNextChar,
        QKeySequence::SelectPreviousChar,    QKeySequence::SelectNextWord,      QKeySequence::SelectPreviousWord,
        QKeySequence::SelectStartOfLine,     QKeySequence::SelectEndOfLine,     QKeySequence::SelectStartOfDocument,
        QKeySequence::SelectEndOfDocument,   QKeySequence::SelectAll,           QKeySequence::Copy,
    };
    for (QKeySequence::StandardKey key : kKeys) {
        if (event->matches(key))
            return true;
    }
    // Plain Home and End count as moves whatever the platform's standard sequences bind them to.
    return event->key() == Qt::Key_Home || event->key() == Qt::Key_End;
}

}  // namespace

QmMaskEdit::QmMaskEdit(QmStrStream& script, QmWind* parent, quint32 extraStyle) : QmEdit(script, parent, extraStyle) {}

QmMaskEdit::~QmMaskEdit() = default;

void QmMaskEdit::SetConstraint(Constraint* constraint)
{
    // Any other constraint, or null, changes nothing: neither the filter nor the inherited length
    // limit is touched, and with no filter yet the edit takes no input.
    const auto* mask = dynamic_cast<const MaskConstraint*>(constraint);
    if (mask == nullptr)
        return;
    // Replaces any earlier filter with one built from this constraint's mask and picture.
    filter_ = std::make_unique<KeyFilter>(mask->Mask(), mask->Picture());
    QmEdit::SetConstraint(constraint);
}

void QmMaskEdit::SetTextNotify(const QString& text)
{
    QString shown = text;
    if (filter_) {
        shown = filter_->Cut(shown);
        // A text the cut leaves empty shows the bare picture, so the field still displays its
        // pattern.
        if (shown.isEmpty())
            shown = filter_->Picture();
    }
    QmEdit::SetTextNotify(shown);
}

QString QmMaskEdit::GetValue() const
{
    const QString value = QmEdit::GetValue();
    const Constraint* constraint = GetConstraint();
    // Only with the PictureIsEmpty flag does the untouched picture read as empty; a partly filled
    // picture is returned as it stands.
    if (filter_ && constraint != nullptr && (constraint->GetFlags() & ConstraintFlag::PictureIsEmpty) &&
        value == filter_->Picture())
        return {};
    return value;
}

bool QmMaskEdit::KeyPressed(QKeyEvent* event)
{
    // Escape is the window's Cancel and Enter the page's default button, with a mask or
    // without; ignored here, they go on up to them.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->ignore();
        // True keeps the widget from handling the key, and the ignored event goes on to the
        // parent.
        return true;
    }
    EditWindow* edit = Edit();
    if (!filter_ || edit == nullptr)
        return true;
    if (event->matches(QKeySequence::Paste)) {
        Paste();
        return true;
    }
    // False hands the key to the widget, which moves, selects or copies without changing the text.
    if (movesOrCopies(event))
        return false;
    KeyFilter::Edit state{edit->Text(), edit->SelectionStart(), edit->SelectionEnd(), edit->Caret()};
    const bool command = (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) != 0;
    if (event->key() == Qt::Key_Backspace) {
        filter_->Backspace(state);
        // Deleting ends the typing run, so the next key starts without the filter's memory of the
        // last one.
        typed_ = {};
    } else if (event->key() == Qt::Key_Delete) {
        filter_->Delete(state);
        typed_ = {};
    } else if (!command && !event->text().isEmpty() && event->text()[0].unicode() >= 32) {
        TypeText(event->text());
        return true;
    } else {
        // Undo, cut and the rest would edit the text past the filter.
        return true;
    }
    // The whole text is replaced with signals blocked, and the caret goes where the filter left
    // it.
    edit->Replace(state.text, state.caret);
    return true;
}

void QmMaskEdit::TypeText(const QString& text)
{
    EditWindow* edit = Edit();
    if (!filter_ || edit == nullptr)
        return;
    KeyFilter::Edit state{edit->Text(), edit->SelectionStart(), edit->SelectionEnd(), edit->Caret()};
    // The last typed or refused character counts while nothing else has moved the caret or
    // changed the text.
    if (state.text == typed_.text && state.caret == typed_.caret && state.selStart == state.selEnd) {
        // Otherwise the filter starts with nothing typed or refused, so a moved caret, a changed
        // text or a selection begins fresh.
        state.typed = typed_.typed;
        state.refused = typed_.refused;
    }
    filter_->Type(state, text);
    edit->Replace(state.text, state.caret);
    typed_ = state;
}

}  // namespace engine
