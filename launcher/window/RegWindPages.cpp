// The registration window's pages: adding them, moving between them, collecting and
// filling their controls, and rebuilding them in another language.
#include "launcher/window/RegWind.h"

#include "launcher/reminders/Reminders.h"
#include "launcher/script/ScriptReader.h"

#include "regengine/core/Constraint.h"
#include "regengine/core/EngineTrace.h"
#include "regengine/core/QmStrStream.h"
#include "regengine/core/QmStringTable.h"
#include "regengine/core/ScriptReading.h"
#include "regengine/core/StringTableMgr.h"
#include "regengine/ui/pages/MethodPage.h"
#include "regengine/ui/pages/QmRegPage.h"

#include "platform/text/Cut.h"
#include "platform/text/Format.h"
#include "platform/ui/Ui.h"

#include <algorithm>

using namespace engine;

namespace launcher {

namespace {

// Sizes of the texts the window keeps or reads from its pages.
constexpr qsizetype kControlValueLimit = 255;
constexpr qsizetype kPageCaptionLimit = 99;
constexpr qsizetype kDirectiveLimit = 255;

// Controls with this code are left out of the collected fields, like every '-' code, and hold the
// error page's name in CollectPageFields.
const FourCC kErrorControl("-HDR");
// A success page with this code quits instead of navigating.
const FourCC kQuitPage("QUIT");

}  // namespace

// ---- Pages and navigation -------------------------------------------------------------

bool RegWind::AddPage(QmRegPage* page, int kind)
{
    // A null page, or one beyond kMaxPages, is refused and not stored; stored pages are deleted
    // later by ClearPages.
    if (page == nullptr)
        return false;
    if (pageCount_ >= kMaxPages) {
        EngineTrace(platform::formatText(QStringLiteral("Page %s refused: the window holds %d pages already"),
                                         FieldCodeToString(page->GetCode()), kMaxPages));
        return false;
    }
    pages_[size_t(pageCount_++)] = page;
    // Kind 2 marks the method page; its addresses get field tags through AddressForUser without
    // application tags, so plain HTTP addresses open without the record.
    if (kind == 2) {
        methodPage_ = page;
        if (auto* methods = dynamic_cast<MethodPage*>(page))
            methods->SetTagSubstitution([this](const QString& text) { return AddressForUser(text, false); });
    }
    // The first page added runs OnFirstPage; every later page starts hidden until GoToPage shows
    // it.
    if (pageCount_ == 1)
        OnFirstPage();
    else
        page->Show(false);
    return true;
}

void RegWind::AddWebSite(const QString& site)
{
    // The site is stored even when no method page exists yet; a method page added later does not
    // receive it from here.
    settings_.webRegSite = site;
    if (auto* methods = dynamic_cast<MethodPage*>(methodPage_))
        methods->AddWebSite(site);
}

QmRegPage* RegWind::GetPage(int index) const
{
    // An index out of range, including -1 from FindPage, gives null.
    return index >= 0 && index < pageCount_ ? pages_[size_t(index)] : nullptr;
}

int RegWind::FindPage(const FourCC& code) const
{
    // The first page in order with the code wins; -1 when none has it.
    for (int i = 0; i < pageCount_; ++i) {
        if (pages_[size_t(i)]->GetCode() == code)
            return i;
    }
    return -1;
}

void RegWind::GoToPage(int index)
{
    if (pageCount_ == 0)
        return;
    // The index is clamped, so with five pages 7 shows page 4 and -1 shows page 0; landing on the
    // current page does nothing, not even a refill.
    index = qBound(0, index, pageCount_ - 1);
    if (index == currentPage_)
        return;
    // Leaving the method page records the method the user chose there.
    if (auto* methods = dynamic_cast<MethodPage*>(methodPage_); methods != nullptr && methodPage_ == GetCurrentPage()) {
        // The method code is stored before validation, so it stays in the record even when leaving
        // is then refused.
        QString code;
        methods->GetMethodCode(&code);
        record_.List(PageFields).SetField(FourCC(";MTH"), code);
    }
    if (QmRegPage* leaving = GetCurrentPage()) {
        // Validation runs only when moving forward with validateOnForward_ set; a failed
        // collection keeps the user on the page.
        if (!CollectPageFields(currentPage_ < index && validateOnForward_))
            return;
        // An attachment run by the validation may have moved the window meanwhile.
        if (GetCurrentPage() != leaving || index == currentPage_)
            return;
        if (!LeavePage(currentPage_))
            return;
        leaving->Show(false);
        leaving->PerformEvent(AttachEvent::PageLeft);
    }
    currentPage_ = index;
    QmRegPage* page = pages_[size_t(index)];
    // shownPages_ tells whether this is the page's first showing, which SetControlValue uses to
    // leave some controls untouched.
    const bool firstShowing = !shownPages_.contains(page);
    FillPageControls(record_.List(InitialValues), firstShowing);
    // Header values are filled after the initial values, so for a code in both lists the header
    // value ends up in the control.
    FillPageControls(record_.List(HeaderRecord), firstShowing);
    shownPages_.insert(page);
    // Hints are prepared after filling, so their tags see the values just filled.
    PreparePage();
    page->Show(true);
    // A page with a value gives the window its caption, at most kPageCaptionLimit characters; an
    // empty value leaves the caption as it was.
    const QString caption = platform::cutText(page->GetValue(), kPageCaptionLimit);
    if (!caption.isEmpty())
        SetText(caption);
    FocusPage(page);
    page->PerformEvent(AttachEvent::PageShown);
}

void RegWind::GoToPageByName(const QString& name)
{
    // Only the first four characters name the page; an empty or unknown name goes to page 0.
    const int index = name.isEmpty() ? -1 : FindPage(FourCC(QStringView(name).left(4)));
    GoToPage(index < 0 ? 0 : index);
}

void RegWind::MoveWithoutValidation(int index)
{
    // The flag is restored afterwards, so only this one move skips validation.
    const bool validate = validateOnForward_;
    validateOnForward_ = false;
    GoToPage(index);
    validateOnForward_ = validate;
}

void RegWind::ShowFirstPage()
{
    GoToPage(0);
}

int RegWind::ShowStartPage(int page)
{
    // The start is startPages[0], not below 0; in reminder mode startPages[1] and on an external
    // start startPages[2] replace it when not negative, and a positive page argument overrides
    // all; with {2, 5, -1}, reminder mode and page 0, the start is 5.
    int start = qMax(0, settings_.startPages[0]);
    if (settings_.reminderMode && settings_.startPages[1] >= 0)
        start = settings_.startPages[1];
    if (settings_.externalStart && settings_.startPages[2] >= 0)
        start = settings_.startPages[2];
    if (page > 0)
        start = page;
    EngineTrace(platform::formatText(QStringLiteral("Showing start page %d"), start));
    // A refusal by an attachment is only traced; the window still moves and shows.
    if (!PerformEvent(AttachEvent::PageShown))
        EngineTrace(QStringLiteral("An attachment stopped the start event"));
    if (start != currentPage_)
        MoveWithoutValidation(start);
    if ((GetFlags() & kHiddenAtStart) == 0)
        show();
    AskOnlineUpdate();
    // The value returned is the requested start, before GoToPage clamps it.
    return start;
}

bool RegWind::StartMode(int mode)
{
    return reminders_->StartMode(mode);
}

void RegWind::GoToSuccessPage()
{
    const FourCC code = settings_.successPage;
    if (code == kQuitPage) {
        QuitWithExitCode();
        return;
    }
    // A code starting with '?', or one naming no page, sends the user to the last page.
    int index = code[0] == '?' ? -1 : FindPage(code);
    if (index < 0)
        index = pageCount_ - 1;
    GoToPage(index);
}

void RegWind::GoToConditionalNextPage()
{
    QmRegPage* page = GetCurrentPage();
    if (page == nullptr || page->GetTextList().GetCount() == 0)
        return;
    // The directive is the page's first text item: a word, a field code and two page indexes, such
    // as NXTC, a code, 3 and 1; with the control's value nonzero the user goes to page 3, with
    // zero to page 1.
    QmStrStream directive(platform::cutText(*page->GetTextList().GetItem(0), kDirectiveLimit));
    const QString word = ReadScriptToken(directive);
    const FourCC code(directive);
    qint32 ifSet = 0;
    qint32 ifClear = 0;
    directive.readInt(ifSet);
    directive.readInt(ifClear);
    // Any word other than NXTC leaves the page where it is, although the numbers were already
    // read.
    if (word != u"NXTC")
        return;
    QmWind* control = nullptr;
    // Only controls inside the current page are searched, and the first match wins; no match means
    // no move.
    for (QmWind* child : page->GetChildren()) {
        if (child != nullptr && (control = child->FindByCode(code)) != nullptr)
            break;
    }
    if (control != nullptr)
        GoToPage(control->GetInt() != 0 ? ifSet : ifClear);
}

// ---- Controls of the current page -----------------------------------------------------

bool RegWind::CollectPageFields(bool validate)
{
    QmRegPage* page = GetCurrentPage();
    if (page == nullptr)
        return false;
    // A page with an error handler reports failures by moving to its error page, not by
    // boxes.
    const bool handled = page->GetErrorHandler().IsActive();
    // The quiet flags are saved and restored around the collection, so the quiet setting applies
    // only to this page's validation.
    const quint32 quiet = ConstraintQuietFlags();
    if (handled)
        SetConstraintQuietFlags(1);
    FieldList collected;
    const bool ok = CollectControls(page, validate, collected);
    if (handled)
        SetConstraintQuietFlags(quiet);
    if (ok) {
        // Only a fully successful collection is merged; a failure leaves PageFields as it was.
        record_.List(PageFields).Merge(collected);
        if (shownPages_.contains(page))
            record_.List(InitialValues).Merge(record_.List(PageFields));
        return true;
    }
    if (handled) {
        QString target;
        // The target page name is the value of the page's -HDR control; with no such control it
        // stays empty and GoToPageByName goes to page 0.
        if (QmWind* error = page->FindByCode(kErrorControl))
            target = platform::cutText(error->GetValue(), kControlValueLimit);
        previousPage_ = currentPage_;
        const bool validateForward = validateOnForward_;
        validateOnForward_ = false;
        // The move skips validation, so the error page is reached even when moving forward.
        GoToPageByName(target);
        validateOnForward_ = validateForward;
        if (QmRegPage* reached = GetCurrentPage()) {
            // The error page's own -HDR control is given the target name.
            if (QmWind* error = reached->FindByCode(kErrorControl))
                error->SetTextNotify(target);
        }
    }
    // False is returned even after moving to the error page, so the caller's navigation stops.
    return false;
}

bool RegWind::CollectControls(QmWind* element, bool validate, FieldList& collected)
{
    // By index: an attachment run by a validation may change the children.
    for (int i = 0; i < element->GetChildren().GetCount(); ++i) {
        QmWind* control = *element->GetChildren().At(i);
        if (control == nullptr)
            continue;
        const FourCC code = control->GetCode();
        // Each control gets its display name from the FLDN string table before it is validated.
        control->SetDisplayName(GetFieldDisplayName(code));
        if (validate) {
            // Exempt fields skip validation; the first failing control stops the walk, with its
            // text selected unless quiet bit 1 is set.
            if (!record_.IsExemptFromValidation(code) && !control->Validate()) {
                if ((ConstraintQuietFlags() & 1) == 0)
                    control->SetSel(0, -1);
                return false;
            }
        }
        // Codes starting with '-' are not collected, but their children still are.
        if (code[0] != '-') {
            QString value;
            std::optional<QString> stored;
            control->GetValueAndStored(value, &stored);
            collected.SetField(code, platform::cutText(value, kControlValueLimit));
            // Stored values go straight into StoredValues, so they stay even if a later control
            // fails validation and nothing collected is merged.
            if (stored)
                record_.List(StoredValues).SetField(code, platform::cutText(*stored, kControlValueLimit));
        }
        // NoFieldDescent keeps the walk out of a control's children; a failure below ends the
        // whole walk at once.
        if ((control->GetFlags() & QmFlag::NoFieldDescent) == 0 && !CollectControls(control, validate, collected))
            return false;
    }
    return true;
}

void RegWind::FillPageControls(const FieldList& list, bool firstShowing)
{
    // A copy: the controls' attachments may change the list while it is read.
    const FieldList fields(list);
    for (const auto& field : fields) {
        // Codes starting with '-' are never written into controls.
        if (field->GetCode()[0] != '-')
            SetControlValue(field->GetCode(), field->GetValue(), firstShowing ? kFirstShowing : 0);
    }
}

bool RegWind::LeavePage(int index)
{
    // Leaving always succeeds; only the index left is remembered.
    previousPage_ = index;
    return true;
}

void RegWind::PreparePage()
{
    if (QmRegPage* page = GetCurrentPage())
        PrepareControls(page);
}

void RegWind::PrepareControls(QmWind* element)
{
    for (int i = 0; i < element->GetChildren().GetCount(); ++i) {
        QmWind* control = *element->GetChildren().At(i);
        if (control == nullptr)
            continue;
        // A control marked TextIsHint shows its hint with tags filled, application tags included;
        // SubstituteTags first collects the current page, which by now is the page being shown.
        if (control->GetFlags() & QmFlag::TextIsHint) {
            if (const std::optional<QString> hint = control->GetHint())
                control->SetTextNotify(SubstituteTags(*hint, false));
        }
        if ((control->GetFlags() & QmFlag::NoFieldDescent) == 0)
            PrepareControls(control);
    }
}

// The page's first tab item takes the focus, so typing starts in its first field; its
// default button only wears the default look, and Enter presses it from there.
void RegWind::FocusPage(QmRegPage* page)
{
    page->FocusFirst();
}

void RegWind::SetControlValue(const FourCC& code, const QString& text, quint32 flags)
{
    QmRegPage* page = GetCurrentPage();
    if (page == nullptr)
        return;
    QmWind* control = nullptr;
    for (QmWind* child : page->GetChildren()) {
        if (child != nullptr && (control = child->FindByCode(code)) != nullptr)
            break;
    }
    if (control == nullptr)
        return;
    // A control under a parent with NoFieldDescent is left alone, matching CollectControls, which
    // never reads it either.
    if (const QmWind* parent = control->GetParent(); parent != nullptr && (parent->GetFlags() & QmFlag::NoFieldDescent))
        return;
    // On a page's first showing, a control with flag 0x200 keeps its text, and one with 0x8000
    // keeps it unless sameProduct_ is set.
    if (flags & kFirstShowing) {
        const quint32 own = control->GetFlags();
        if (own & 0x200)
            return;
        if ((own & 0x8000) && !sameProduct_)
            return;
    }
    control->SetTextNotify(text);
}

QmWind* RegWind::FindControl(const FourCC& code)
{
    // Every page is searched, not only the current one: a page itself is skipped and its controls
    // searched, other children are searched whole, and the first match wins.
    for (QmWind* child : GetChildren()) {
        if (child == nullptr)
            continue;
        const bool isPage =
            std::find(pages_.begin(), pages_.begin() + pageCount_, child) != pages_.begin() + pageCount_;
        if (!isPage) {
            if (QmWind* found = child->FindByCode(code))
                return found;
            continue;
        }
        for (QmWind* control : child->GetChildren()) {
            if (control == nullptr)
                continue;
            if (QmWind* found = control->FindByCode(code))
                return found;
        }
    }
    return nullptr;
}

QString RegWind::GetFieldDisplayName(const FourCC& code) const
{
    // Entries of the FLDN table for the table language are the field code, ':' and the name, so an
    // entry "ABCD:Email" gives "Email" for ABCD.
    const QmStringTable* table = StringTableMgr::Instance().FindTable(FourCC("FLDN"), TableLanguage());
    if (table == nullptr)
        return {};
    const QString prefix = FieldCodeToString(code);
    QString name;
    for (int i = 0; i < table->GetCount(); ++i) {
        const QString* entry = table->GetStringAt(i);
        // The loop does not stop at a match, so the last matching entry wins; no table or no match
        // gives an empty name.
        if (entry != nullptr && entry->size() >= 5 && entry->startsWith(prefix) && entry->at(4) == u':')
            name = entry->mid(5);
    }
    return name;
}

// ---- Rebuilding the pages -------------------------------------------------------------

void RegWind::ClearPages()
{
    // Pages are deleted last to first and every pointer is nulled; currentPage_ -1 then marks that
    // no page is current.
    for (int i = pageCount_ - 1; i >= 0; --i) {
        delete pages_[size_t(i)];
        pages_[size_t(i)] = nullptr;
    }
    pageCount_ = 0;
    currentPage_ = -1;
    shownPages_.clear();
    methodPage_ = nullptr;
    exchangeFinished_ = false;
    serialPending_ = false;
    settings_.reminderDialogId = 0;
    pagesReplaced_ = false;
    // Only derived fields are dropped from the record; page, initial and header values survive for
    // the rebuilt pages.
    record_.List(DerivedFields).RemoveAll();
    // The reader must not go on filling a page that is gone.
    if (reader_ != nullptr)
        reader_->SetCurrentPage(nullptr);
}

void RegWind::ReloadForLanguage(const LangCode& language)
{
    // The language changes before collecting, and stays changed even if the rebuild below is
    // skipped.
    LangCode::SetCurrent(language);
    // A failed collection, or no current page at all, stops the reload and leaves the pages as
    // they are.
    if (!CollectPageFields(false))
        return;
    if (reader_ == nullptr)
        return;
    const int former = currentPage_;
    ClearPages();
    reader_->RunResource(language);
    // The former index is shown again among the new pages, and every page counts as a first
    // showing again since shownPages_ was cleared.
    GoToPage(former);
}

void RegWind::Manipulate(int kind, const FourCC& first, const FourCC& second)
{
    // Kind 1 is the only one handled: it swaps the places of two pages found by code, and if
    // either code is missing both stay put.
    if (kind != 1) {
        const QString text = QStringLiteral("Bad Manipulate Command");
        platform::messageBox(text, text, platform::mb::Ok);
        return;
    }
    const int a = FindPage(first);
    const int b = FindPage(second);
    if (a < 0 || b < 0)
        return;
    std::swap(pages_[size_t(a)], pages_[size_t(b)]);
}

}  // namespace launcher
