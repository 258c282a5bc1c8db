/*
 * Lets the user pick a drawn text with the mouse, edit it in a modal window and have the
 * differences written back. Moves keep one highlighted pick, a click arms a timer, and the timer
 * callback does the edit. There the entity is read into a record before its window opens, and the
 * answer becomes a second record. The Apply functions compare the two and touch the entity only
 * where they differ, inside one undo step and transaction. A nonzero m_timer means an edit is
 * waiting, and the pick must not change until it has run or is called off.
 */
#include "draw/TextModify.h"

#include <cmath>
#include <functional>
#include <map>

#include "draw/TextDraw.h"
#include "draw/TextStyles.h"
#include "kit/db/DbAttribute.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbDimStyleOverride.h"
#include "kit/db/DbDimStyleTableRecord.h"
#include "kit/runtime/OdError.h"
#include "kithost/KitDebugLog.h"
#include "ui/services/UITask.h"
#include "view/CadViewWndBase.h"
#include "view/CursorManager.h"
#include "view/TextCfgResult.h"
#include "view/tools/ToolPrompt.h"

namespace {

// An absolute tolerance: heights of 2.5 and 2.50000000001 count as equal, so rounding in a value's
// way through the window doesn't become an edit.
constexpr double kTolerance = 1e-10;

bool Differs(double a, double b) {
    return std::fabs(a - b) > kTolerance;
}

// What differs between the record read from the entity and the answered one. The flags decide
// which setters run, so a property left alone in the window isn't written.
struct TBaseChanges {
    bool height = false, colour = false, text = false, font = false, bold = false, italic = false;
    bool Any() const { return height || colour || text || font || bold || italic; }
};

// The text flag stays false here. The single-line and multi-line callers have different rules for
// equal texts and set it themselves before they ask Any().
TBaseChanges CompareBase(const CDETextBaseParam& a, const CDETextBaseParam& b) {
    TBaseChanges c;
    c.height = Differs(a.m_height, b.m_height);
    c.colour = !IsSameColor(a.m_color, b.m_color);
    c.font = a.m_fontName != b.m_fontName;
    c.bold = (a.m_bold == 0) != (b.m_bold == 0);
    c.italic = (a.m_italic == 0) != (b.m_italic == 0);
    return c;
}

// Compares the colour runs by position, whatever their order in the lists. Each matched run is
// erased from the map, so a run that is left over, or a second one at a position already matched,
// counts as a difference. The sizes include null entries, which the loops skip.
bool RunsDiffer(const CDEMulLineTextData& before, const CDEMulLineTextData& after) {
    if (before.m_colorRuns.size() != after.m_colorRuns.size()) {
        return true;
    }
    std::map<int, OdCmColor> old;
    for (const auto& run : before.m_colorRuns) {
        if (run) {
            old[run->position] = run->color;
        }
    }
    for (const auto& run : after.m_colorRuns) {
        if (!run) {
            continue;
        }
        auto it = old.find(run->position);
        if (it == old.end() || it->second.color() != run->color.color()) {
            return true;
        }
        old.erase(it);
    }
    return !old.empty();
}

// One recorded change on the entity's drawing: undo step and transaction, rolled back on a kit error.
bool RecordedChange(OdDbEntity* entity, const wchar_t* what, const std::function<void()>& change) {
    // An entity outside a database has nothing to record into. The change then runs directly,
    // outside the try below, so an exception from it reaches the caller.
    OdDbDatabase* database = entity->database();
    if (!database) {
        change();
        return true;
    }
    database->disableUndoRecording(false);
    database->startUndoRecord();
    database->startTransaction();
    // The change must report failure by throwing, because a normal return is committed. Any
    // exception leads to the abort below and a false result, which keeps the caller from
    // refreshing the display for an edit that was rolled back.
    try {
        change();
        database->endTransaction();
        database->disableUndoRecording(true);
        return true;
    } catch (const OdError& e) {
        LogDebug(L"Change %ls entity error:%ls", what, e.description().c_str());
    } catch (...) {
        LogDebug(L"Change %ls entity error:Unknown exception is caught...", what);
    }
    database->abortTransaction();
    database->disableUndoRecording(true);
    return false;
}

// A changed font takes precedence over bold and italic: the style is then looked up or created
// from the whole record, and the current style isn't used. With only bold or italic changed, the
// new style starts from the current one. With none of the three changed the id is null, and
// callers leave the entity's style as it is.
OdDbObjectId StyleFor(OdDbDatabase* database, const TBaseChanges& c, const OdDbObjectId& current,
                      std::shared_ptr<CCadTextStyleCacheMge> styles,
                      std::shared_ptr<CDETextBaseParam> record) {
    if (c.font) {
        return FindOrCreateTextStyle(OdDbDatabasePtr(database), std::move(styles), std::move(record));
    }
    if (c.bold || c.italic) {
        return CreateTextStyleForFont(current, std::move(styles), std::move(record));
    }
    return OdDbObjectId();
}

// Erases one inline code, up to and including its semicolon, if it ends before the first visible
// character. The upper spelling is looked for only when the lower one occurs nowhere in the
// contents.
void RemoveLeadingCode(OdDbMText* mtext, const wchar_t* lower, const wchar_t* upper) {
    if (!mtext) {
        return;
    }
    std::wstring contents = mtext->contents().c_str();
    const std::wstring plain = odDbMTextPlainText(mtext->contents()).c_str();
    if (contents.empty() || plain.empty()) {
        return;
    }
    size_t a = contents.find(lower);
    if (a == std::wstring::npos) {
        a = contents.find(upper);
    }
    if (a == std::wstring::npos) {
        return;
    }
    // For "\C1;Hello" the code starts at 0, its semicolon is at 3 and the 'H' at 4, so four
    // characters go and "Hello" is left. A code further on, as in "Hello \C1;you", starts after
    // the 'H' and stays.
    const size_t c = contents.find(plain[0]);
    const size_t d = contents.find(L';', a);
    if (c != std::wstring::npos && a <= c && d != std::wstring::npos && d <= c) {
        contents.erase(a, d - a + 1);
        mtext->setContents(contents.c_str());
    }
}

// A text as the edit form gives it back and as it was read from the contents: line breaks typed as
// CR LF and symbols as their "\U+XXXX" code text stand for the paragraphs and characters of the
// contents, so an edit that changed neither is no change of the text.
std::wstring AsPlainText(const std::wstring& typed) {
    std::wstring out;
    for (size_t i = 0; i < typed.size(); ++i) {
        const wchar_t c = typed[i];
        if (c == L'\r') {
            out += L'\n';
            // Steps over the LF of a CR LF pair, so the pair gives one line break. "A\r\nB"
            // becomes "A\nB", and so does "A\rB".
            i += i + 1 < typed.size() && typed[i + 1] == L'\n' ? 1 : 0;
        } else if (IsMTextSymbolCode(typed, i)) {
            // The four hex digits begin after the three characters "\U+". The code is seven
            // characters long: six are skipped here and the seventh by the loop's own increment.
            out += wchar_t(std::wcstol(typed.substr(i + 3, 4).c_str(), nullptr, 16));
            i += 6;
        } else {
            out += c;
        }
    }
    return out;
}

// The raw comparison comes first as a shortcut. Only strings that differ are converted and
// compared again.
bool SameMTextText(const std::wstring& before, const std::wstring& after) {
    return before == after || AsPlainText(before) == AsPlainText(after);
}

}  // namespace

// Turns a failed result into an exception, which is what makes RecordedChange roll back the whole
// edit instead of committing part of it.
void SetDimensionOverride(OdDbDimension* dimension, std::int16_t dxfCode, OdResBufPtr value) {
    const OdResult result = odDbSetDimStyleOverride(dimension, dxfCode, value);
    if (result != eOk) {
        throw OdError(result);
    }
}

// Takes out the width codes wherever they stand, not just at the start: "\W0.8;AB\W1.2;C" gives
// "ABC". Callers can then put one new code in front without a later one overriding it.
std::wstring RemoveWidthCodes(const std::wstring& contents) {
    size_t at = contents.find(L"\\W");
    if (at == std::wstring::npos) {
        return contents;
    }
    std::wstring out = contents.substr(0, at);
    while (at != std::wstring::npos) {
        size_t i = at + 2;
        while (i < contents.size() &&
               (std::iswdigit(contents[i]) || contents[i] == L'+' || contents[i] == L'-' ||
                contents[i] == L'.' || contents[i] == L'E' || contents[i] == L'e')) {
            ++i;
        }
        // The semicolon is optional here. A code that lacks it is still removed, and the text
        // after its number is kept.
        if (i < contents.size() && contents[i] == L';') {
            ++i;
        }
        at = contents.find(L"\\W", i);
        out += contents.substr(i, at == std::wstring::npos ? std::wstring::npos : at - i);
    }
    return out;
}

void RemoveLeadingFontCode(OdDbMText* mtext) {
    RemoveLeadingCode(mtext, L"\\f", L"\\F");
}

void RemoveLeadingColorCode(OdDbMText* mtext) {
    RemoveLeadingCode(mtext, L"\\C", L"\\c");
}

// Colours with different raw values still match when both are by layer, both by block, both
// foreground or both none. An index of 257 counts as none, so the two ways of holding no colour
// don't look like an edit.
bool IsSameColor(const OdCmColor& a, const OdCmColor& b) {
    if (a.color() == b.color()) {
        return true;
    }
    const auto none = [](const OdCmColor& c) { return c.isNone() || (c.isByACI() && c.colorIndex() == 257); };
    return (a.isByLayer() && b.isByLayer()) || (a.isByBlock() && b.isByBlock()) ||
           (a.isForeground() && b.isForeground()) || (none(a) && none(b));
}

// A dimension shows its text at the stored height times its scale, so the height from the window
// is divided before it is stored: 5.0 at a scale of 2.0 is stored as 2.5. A scale that is zero or
// not finite can't be divided by, and the height is then stored unchanged.
double DimTextHeightForScale(double height, double dimscale) {
    if (dimscale == 0.0 || !std::isfinite(dimscale)) {
        return height;
    }
    return height / dimscale;
}

// A null text gives a default record, never a null pointer, so the caller can use the result
// without a check.
std::shared_ptr<CDESingleTextData> ReadSingleTextData(const OdDbText* text) {
    auto data = std::make_shared<CDESingleTextData>();
    if (!text) {
        return data;
    }
    data->m_text = text->textString().c_str();
    data->m_height = text->height();
    data->m_color = text->color();
    int windowsFont = 0;
    LoadTextStyleToTextParam(EffectiveTextStyle(text->textStyle(), text->database()), data, windowsFont);
    return data;
}

std::shared_ptr<CDEMulLineTextData> ReadMulLineTextData(const OdDbMText* mtext) {
    auto data = std::make_shared<CDEMulLineTextData>();
    if (!mtext) {
        return data;
    }
    const std::wstring contents = mtext->contents().c_str();
    data->m_text = odDbMTextPlainText(mtext->contents()).c_str();
    data->m_height = mtext->textHeight();
    data->m_color = mtext->color();
    data->m_lineSpacing = mtext->lineSpacingFactor();
    // Attachment points count 1 to 9 in rows of three, so the remainder is the column: middle
    // right is 6, and (6 - 1) % 3 = 2. ApplyMTextEdit does the reverse and keeps the row.
    const int column = (int(mtext->attachment()) - 1) % 3;
    data->m_alignment = column < 0 ? 0 : column;
    // The width factor is the last width code's number before the first visible character.
    const size_t at = contents.find(L"\\W");
    if (at != std::wstring::npos) {
        // The conversion stops at the first character that isn't part of a number, so "\W0.8;"
        // reads as 0.8. Without a number it gives 0, which the test below replaces with 1.0, as it
        // does a negative value.
        data->m_widthFactor = std::wcstod(contents.c_str() + at + 2, nullptr);
        if (!(data->m_widthFactor > 0)) {
            data->m_widthFactor = 1.0;
        }
    }
    int windowsFont = 0;
    LoadTextStyleToTextParam(EffectiveTextStyle(mtext->textStyle(), mtext->database()), data, windowsFont);
    return data;
}

// Returns true when a change was committed, and that includes erasing the text, so a caller must
// test isErased() before it goes on using the entity. False means null input, no difference or a
// rollback. The after record may be altered: an attribute's empty text becomes a blank.
bool ApplyTextEdit(OdDbText* text, std::shared_ptr<CDESingleTextData> before,
                   std::shared_ptr<CDESingleTextData> after, std::shared_ptr<CCadTextStyleCacheMge> styles) {
    if (!text || !before || !after) {
        return false;
    }
    if (after->m_text.empty() && text->isA()->isDerivedFrom(OdDbAttribute::desc())) {
        after->m_text = L" ";  // an attribute is never erased
    }
    TBaseChanges c = CompareBase(*before, *after);
    c.text = before->m_text != after->m_text;
    if (!c.Any()) {
        return false;
    }
    return RecordedChange(text, L"text", [&] {
        // An empty text erases the entity, and the other differences are dropped with it.
        if (after->m_text.empty()) {
            text->erase(true);
            return;
        }
        // A change of colour alone moves no glyphs, so it leaves the justification as it was.
        const bool justify = c.height || c.text || c.font || c.bold || c.italic;
        if (justify) {
            // The text keeps its start point; its justification becomes left on the baseline.
            const OdGePoint3d start = text->position();
            text->setHorizontalMode(OdDb::kTextLeft);
            text->setVerticalMode(OdDb::kTextBase);
            text->setPosition(start);
            if (c.height) {
                text->setHeight(after->m_height);
            }
        }
        if (c.colour) {
            text->setColor(after->m_color);
        }
        if (c.text) {
            text->setTextString(after->m_text.c_str());
        }
        const OdDbObjectId style =
            StyleFor(text->database(), c, EffectiveTextStyle(text->textStyle(), text->database()), styles, after);
        if (style.isValid()) {
            text->setTextStyle(style);
        }
    });
}

// Must run before the two records are compared. With text, runs and colour copied back from the
// first record, ApplyMTextEdit sees no difference in them and doesn't rebuild the contents, so
// inline formatting that the record can't hold survives. Height, width factor, spacing, alignment
// and font come from the answer as usual.
void KeepContentsShownAsRead(const TQZTextCfgResult& answer, const CDEMulLineTextData& before,
                             CDEMulLineTextData& after) {
    if (!answer.contentsAsRead) {
        return;
    }
    after.m_text = before.m_text;
    after.m_colorRuns = before.m_colorRuns;
    after.m_color = before.m_color;
}

// Same contract as ApplyTextEdit: true also covers an erased text. Width factor, line spacing and
// alignment are compared here because only the multi-line record has them.
bool ApplyMTextEdit(OdDbMText* mtext, std::shared_ptr<CDEMulLineTextData> before,
                    std::shared_ptr<CDEMulLineTextData> after,
                    std::shared_ptr<CCadTextStyleCacheMge> styles) {
    if (!mtext || !before || !after) {
        return false;
    }
    TBaseChanges c = CompareBase(*before, *after);
    c.text = !SameMTextText(before->m_text, after->m_text) || RunsDiffer(*before, *after);
    const bool width = Differs(before->m_widthFactor, after->m_widthFactor);
    const bool spacing = Differs(before->m_lineSpacing, after->m_lineSpacing);
    const bool alignment = before->m_alignment != after->m_alignment;
    if (!c.Any() && !width && !spacing && !alignment) {
        return false;
    }
    return RecordedChange(mtext, L"mtext", [&] {
        if (after->m_text.empty()) {
            mtext->erase(true);
            return;
        }
        if (c.height) {
            mtext->setTextHeight(after->m_height);
        }
        if (c.colour) {
            // An inline colour code overrides the entity's colour, so with the code left in place
            // the new colour wouldn't show.
            RemoveLeadingColorCode(mtext);
            mtext->setColor(after->m_color);
        }
        if (c.text) {
            // A changed text replaces the contents with those built from the record. When only the
            // width differs, the existing contents stay and just their width codes are exchanged,
            // which keeps the other inline codes.
            mtext->setContents(after->BuildMTextContents().c_str());
        } else if (width) {
            const std::wstring rest = RemoveWidthCodes(mtext->contents().c_str());
            mtext->setContents((after->GetWidthFactorCode() + rest).c_str());
        }
        if (spacing) {
            mtext->setLineSpacingFactor(after->m_lineSpacing);
        }
        if (alignment) {
            // Only the column changes. A middle-left text, attachment 4, is in row 1; set to right
            // alignment it gets 1 + 1 * 3 + 2 = 6, middle right. An alignment other than 1 or 2
            // counts as left.
            const int row = (int(mtext->attachment()) - 1) / 3;
            const int column = after->m_alignment == 1 ? 1 : after->m_alignment == 2 ? 2 : 0;
            mtext->setAttachment(OdDbMText::AttachmentPoint(1 + row * 3 + column));
        }
        const OdDbObjectId style =
            StyleFor(mtext->database(), c, EffectiveTextStyle(mtext->textStyle(), mtext->database()), styles, after);
        if (style.isValid()) {
            // An inline font code overrides the text style, so a leading one has to go before the
            // new style can show. This comes after the contents were written, since those may
            // bring such a code with them.
            if (c.font) {
                RemoveLeadingFontCode(mtext);
            }
            mtext->setTextStyle(style);
        }
    });
}

// Writes the answer to the dimension itself, as style overrides and dimension text, and not to the
// MText the user sees. The dimension's block is rebuilt from these at the end.
bool ApplyDimensionTextEdit(OdDbDimension* dimension, std::shared_ptr<CDEMulLineTextData> before,
                            std::shared_ptr<CDEMulLineTextData> after) {
    if (!dimension || !before || !after) {
        return false;
    }
    if (after->m_text.empty()) {
        after->m_text = L" ";  // a dimension keeps a text
    }
    const bool text = before->m_text != after->m_text || RunsDiffer(*before, *after);
    const bool width = Differs(before->m_widthFactor, after->m_widthFactor);
    const bool height = Differs(before->m_height, after->m_height);
    const bool colour = !IsSameColor(before->m_color, after->m_color);
    if (!text && !width && !height && !colour) {
        return false;
    }
    return RecordedChange(dimension, L"mtext", [&] {
        if (height) {
            OdDbDimStyleTableRecordPtr style = dimension->effectiveStyle();
            const double scale = style ? style->dimscale() : 1.0;
            SetDimensionOverride(
                dimension, 140,
                OdResBuf::newRb(OdResBuf::kDxfXdReal, DimTextHeightForScale(after->m_height, scale)));
        }
        if (colour) {
            SetDimensionOverride(
                dimension, 178,
                OdResBuf::newRb(OdResBuf::kDxfXdInteger16, std::int16_t(after->m_color.colorIndex())));
        }
        if (text) {
            std::wstring measured = dimension->measurementText().c_str();
            // Keeps what follows the last semicolon, which drops leading format codes: "\A1;1500"
            // becomes "1500".
            const size_t semicolon = measured.rfind(L';');
            if (semicolon != std::wstring::npos) {
                measured = measured.substr(semicolon + 1);
            }
            std::wstring contents = after->BuildMTextContents();
            if (!measured.empty()) {
                // Puts "<>", the placeholder for the measured value, wherever the measured number
                // stands in the text. With 1500 measured, "L=1500" is stored as "L=<>" and goes on
                // following the dimension when it changes. Each search resumes two characters on,
                // just past the placeholder.
                for (size_t at = contents.find(measured); at != std::wstring::npos;
                     at = contents.find(measured, at + 2)) {
                    contents.replace(at, measured.size(), L"<>");
                }
            }
            dimension->setDimensionText(contents.c_str());
        } else {
            std::wstring current = dimension->dimensionText().c_str();
            if (!current.empty()) {
                // An empty dimension text already shows the measured value. It is therefore only
                // filled when there is a width code to carry, and then needs "<>" behind the code
                // to keep showing the measurement.
                dimension->setDimensionText(
                    (after->GetWidthFactorCode() + RemoveWidthCodes(current)).c_str());
            } else if (!after->GetWidthFactorCode().empty()) {
                dimension->setDimensionText((after->GetWidthFactorCode() + L"<>").c_str());
            }
        }
        if (dimension->database()) {
            dimension->recomputeDimBlock();
        }
    });
}

// --- the tool ---

ODRX_CONS_DEFINE_MEMBERS(CDTextModify, CQZDraggerBase)

void RegisterTextModifyToolClass() {
    CDTextModify::rxInit();
}

namespace {

constexpr std::uint64_t kTextPickMask = 0x70000;  // single-line texts, multi-line texts, attributes

}  // namespace

CDTextModify::~CDTextModify() {
    // The timer's callback holds a plain pointer to this object, so the timer has to be stopped
    // before the object is gone. The snap context is popped only if Start pushed one.
    DropPick();
    StopTimer();
    if (m_snapManager && m_started) {
        m_snapManager->PopSnapContext(this);
    }
    ::HideToolPrompt(ViewWnd());
    m_drawParam.reset();
}

ICadViewWndBase* CDTextModify::ViewWnd() const {
    return m_snapManager ? m_snapManager->GetViewWnd() : nullptr;
}

bool CDTextModify::StartFromEditor(const TQZDraggerStartArgs& args) {
    Start(args.param);
    return true;
}

void CDTextModify::Start(std::shared_ptr<TQZDraggerDrawParam> param) {
    // This has to come before the move on the next line, which leaves param empty.
    InitWithParam(116, param);
    m_drawParam = std::move(param);
    m_prompt = L"修改文字：点击左键选择单行或多行文字来修改其内容、Esc或右键退出";
    ::ShowToolPrompt(ViewWnd(), m_prompt.c_str());
    ShowCursor(CCursorManager::GetInstance()->cross);
    if (m_snapManager) {
        m_snapManager->PushInactiveSnapContext(this);
        m_started = true;
    }
}

void CDTextModify::DropPick() {
    if (m_pick) {
        m_pick->SetHighlight(0);
        m_pick.reset();
    }
}

void CDTextModify::StopTimer() {
    // Zeroing m_timer is more than cleanup: mouse moves and clicks are ignored as long as it is
    // nonzero.
    if (m_timer) {
        RemoveUITimerEntry(m_timer);
        KillUITimer(m_timer);
        m_timer = 0;
    }
}

void CDTextModify::OnMouseMove(UINT, WPARAM, LPARAM, int& handled) {
    // While an edit waits the pick is frozen, so the text that was clicked is the one that gets
    // edited even if the cursor moves off it.
    if (m_timer || !m_snapManager) {
        return;
    }
    const OdGePoint3d point = m_snapManager->GetCursorWorldPoint(m_view);
    // The old pick is dropped before the new search on every move, even when the cursor stays on
    // the same text. At most one entry is highlighted at a time, and none once the cursor is over
    // empty space.
    if (m_pick) {
        DropPick();
        RefreshBackgroundGrid();
        handled = 1;
    }
    m_pick = m_snapManager->PickEntityAtPoint(m_view, point, kTextPickMask, 1, nullptr);
    if (m_pick) {
        m_pick->SetHighlight(1);
        RefreshBackgroundGrid();
        handled = 1;
    }
    ChangeCursor(m_pick ? CCursorManager::GetInstance()->select : CCursorManager::GetInstance()->cross);
}

void CDTextModify::OnLButtonDown(UINT, WPARAM, LPARAM, int& handled) {
    if (m_timer || !m_pick) {
        return;  // a second click while an edit waits is ignored
    }
    // The click only arms the timer. The modal window is opened from the callback, after this
    // handler has returned.
    m_timer = SetUITimer(1, [this] { EditPickedText(); });
    handled = 1;
}

// Gives up the pick and an edit that is still waiting for its timer. With nothing picked, handled
// stays untouched, so the caller can tell that there was nothing to cancel.
void CDTextModify::Cancel(int& handled) {
    if (!m_pick) {
        return;
    }
    DropPick();
    StopTimer();
    RefreshBackgroundGrid();
    handled = 1;
}

void CDTextModify::EditPickedText() {
    StopTimer();
    ICadViewWndBase* wnd = ViewWnd();
    if (m_pick && wnd) {
        ChangeCursor(CCursorManager::GetInstance()->cross);
        // A reference of its own keeps the entry alive: DropPick releases m_pick once the window
        // closes, but the containers are still read after that.
        std::shared_ptr<CQZSMSnapEntry> pick = m_pick;
        OdDbEntityPtr entity = pick->entity;
        std::shared_ptr<CCadTextStyleCacheMge> styles = wnd->GetTextStyleCacheMge();
        if (OdDbTextPtr text = OdDbText::cast(entity.get())) {
            // Read before the window opens, so the comparison later runs against the state the
            // user started from. A null answer leaves the drawing unchanged.
            auto before = ReadSingleTextData(text.get());
            std::shared_ptr<TQZTextCfgResult> answer = wnd->ShowSingleTextCfgWndForEdit(entity, nullptr, 0);
            DropPick();
            if (answer) {
                OdDbTextPtr writable = OdDbText::cast(text->objectId().openObject(OdDb::kForWrite).get());
                if (writable &&
                    ApplyTextEdit(writable.get(), before, SingleTextDataFromCfg(*answer), styles) &&
                    !writable->isErased()) {
                    wnd->UpdateEntityDisplay(OdDbEntityPtr(writable.get()));
                    std::vector<OdDbEntityPtr> changed{OdDbEntityPtr(writable.get())};
                    wnd->OnEntitiesChanged(changed);
                }
            }
        } else if (OdDbMTextPtr mtext = OdDbMText::cast(entity.get())) {
            auto before = ReadMulLineTextData(mtext.get());
            std::shared_ptr<TQZTextCfgResult> answer = wnd->ShowMulLineTextCfgWndForEdit(entity, nullptr, 0);
            DropPick();
            if (answer) {
                std::shared_ptr<CDEMulLineTextData> after = MulLineTextDataFromCfg(*answer);
                KeepContentsShownAsRead(*answer, *before, *after);
                // When the last container of the pick is a dimension, the MText is only part of
                // its drawn block, and an edit made there would be lost at the next rebuild. The
                // answer is written to the dimension instead.
                OdDbDimensionPtr dimension = pick->containers.empty()
                                                 ? OdDbDimensionPtr()
                                                 : OdDbDimension::cast(pick->containers.back().get());
                OdDbEntityPtr target =
                    dimension ? OdDbEntityPtr(dimension.get()) : OdDbEntityPtr(mtext.get());
                OdDbEntityPtr writable =
                    OdDbEntity::cast(target->objectId().openObject(OdDb::kForWrite).get());
                bool written = false;
                if (OdDbDimensionPtr dim = OdDbDimension::cast(writable.get())) {
                    written = ApplyDimensionTextEdit(dim.get(), before, after);
                } else if (OdDbMTextPtr m = OdDbMText::cast(writable.get())) {
                    written = ApplyMTextEdit(m.get(), before, after, styles);
                }
                // An erased text also counts as written, but there is nothing left of it to
                // refresh or report as changed.
                if (written && writable && !writable->isErased()) {
                    wnd->UpdateEntityDisplay(writable);
                    std::vector<OdDbEntityPtr> changed{writable};
                    wnd->OnEntitiesChanged(changed);
                }
            }
        }
        DropPick();
        RefreshBackgroundGrid();
        wnd->InvalidateModel(false);
        wnd->Invalidate(true);
    }
    m_timer = 0;
}
