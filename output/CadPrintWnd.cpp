/*
 * Lets the user set up a plot and see a preview of it. ShowModal creates the window, RunModal
 * fills the controls from the printer object, and OnBoxEvent sends each event to a handler by its
 * id and the control's name. The handlers write straight into that shared printer object and
 * render a new preview where the picture is affected, so closing the window does not undo a
 * setting. Printing itself is left to the caller, who learns from the result how the window was
 * closed.
 */
#include "output/CadPrintWnd.h"

#include <cmath>
#include <cwchar>

#include "app/windows/NormalMsgBox.h"
#include "app/windows/WindowShadow.h"
#include "controls/XComboBox.h"
#include "output/CadPrintField.h"
#include "output/CadPrintMarginCfgWnd.h"
#include "platform/win/WinUser.h"
#include "ui/controls/XCheckBox.h"
#include "ui/controls/XEdit.h"
#include "ui/controls/XStatic.h"
#include "ui/core/DpiScale.h"
#include "ui/draw/GpImage.h"
#include "ui/services/UITask.h"

namespace {

// Lets the delayed first preview find out whether its window still exists.
CCadPrintWnd* g_current = nullptr;

// The position in this list is the colour type given to the printer: 2 is the blue box, 4 the
// black and white one.
constexpr const wchar_t* kColorBoxes[5] = {L"ckPrintCTrueClr", L"ckPrintCRed", L"ckPrintCBlue", L"ckPrintCGray",
                                           L"ckPrintCBlackWhite"};
// The area and unit texts are both what the lists show and what OnComboChanged and the scale code
// compare with, so a choice is recognised by its text alone.
constexpr const wchar_t* kAreaDisplay = L"当前视图";
constexpr const wchar_t* kAreaExtents = L"全图";
constexpr const wchar_t* kAreaWindow = L"窗口(手动选区)";
constexpr const wchar_t* kUnitMm = L"毫米";
constexpr const wchar_t* kUnitInch = L"英寸";
constexpr int kMaxCopies = 1000;

std::function<void(HWND)>& PropertiesFailureBox() {
    static std::function<void(HWND)> box;
    return box;
}

using MarginWindow = std::function<std::shared_ptr<CRectDB>(HWND, const CRectDB&, const CRectDB&)>;
MarginWindow& MarginWindowHook() {
    static MarginWindow window;
    return window;
}

// Callers cast scale numbers to an integer first, so 2.5 is shown as "2".
std::wstring IntText(long long v) {
    wchar_t buf[32];
    std::swprintf(buf, 32, L"%lld", v);
    return buf;
}

// At 150 percent, 8 becomes 12. Without an enabled scale the number stays as it is.
int ScalePx(int px) {
    const TDpiScale* scale = GetDpiScale();
    return scale && scale->enabled ? px * scale->percent / 100 : px;
}

}  // namespace

// With an empty function the window shows its own message box when the printer's properties cannot
// be opened.
void SetPrintPropertiesFailureBox(std::function<void(HWND)> box) {
    PropertiesFailureBox() = std::move(box);
}

// A function set here is called in place of the margin window and follows the same contract: the
// new margins, or null to keep the old ones.
void SetPrintMarginWindowForTesting(MarginWindow window) {
    MarginWindowHook() = std::move(window);
}

CCadPrintWnd::CCadPrintWnd() : CShellBox(L"\\Viewer\\docframe\\printwnd.xml", "CadPrintWnd") {
    g_current = this;
}

CCadPrintWnd::~CCadPrintWnd() {
    if (g_current == this) {
        g_current = nullptr;
    }
}

CCadPrintWnd* CCadPrintWnd::Current() {
    return g_current;
}

CXCheckBox* CCadPrintWnd::Check(const wchar_t* name) {
    return dynamic_cast<CXCheckBox*>(FindControl(name).p);
}

// A name that is missing or belongs to another kind of control is ignored.
void CCadPrintWnd::SetChecked(const wchar_t* name, bool checked) {
    if (CXCheckBox* box = Check(name)) {
        box->CheckValue = checked ? kChecked : kUnchecked;
        box->ApplyStateImages();
        box->Invalidate();
    }
}

// Puts a combo box into the named host frame and fills it. The result is null when the skin has no
// such frame, so users of the boxes test them first.
XPtr<CXComboBox> CCadPrintWnd::MakeCombo(const wchar_t* host, const std::vector<std::wstring>& items) {
    XPtr<CXComboBox> box;
    XPtr<CXFrame> frame = FindControl(host);
    if (!frame) {
        return box;
    }
    box = new CXComboBox();
    box->SetDockType(kDockFill);
    ApplyComboBoxLook(box.p);
    frame->AddChild(static_cast<CXFrame*>(box.p));
    for (const auto& item : items) {
        box->AddString(item);
    }
    // Observed only after the strings are in, so filling the list here cannot reach
    // OnComboChanged.
    Observe(box.p, kComboTextChanged);
    return box;
}

void CCadPrintWnd::OnSkinLoaded() {
    for (const wchar_t* name : {L"BtnClose", L"btnPrinterAttrib", L"btnSelWindowArea", L"btnSetPrintMargin",
                                L"btnAddPrintCount", L"btnDecPrintCount", L"btnPrint", L"btnDiscernViewRect"}) {
        Observe(FindControl(name).p, 0);
    }
    for (const wchar_t* name : kColorBoxes) {
        Observe(FindControl(name).p, kAsyncChangeEvent);
    }
    for (const wchar_t* name : {L"ckVertical", L"ckHorizontal", L"ckFitToPaper", L"ckPLWDisable", L"ckPLWEnable",
                                L"ckPQImage", L"ckPQSpeed"}) {
        Observe(FindControl(name).p, kAsyncChangeEvent);
    }
    // A press is observed on the frame of each field, so the labels inside are made transparent to
    // it below.
    for (const wchar_t* name : {L"dpPrintCount", L"dpPSCNumerator", L"dpPSCDenominator"}) {
        Observe(FindControl(name).p, 604);
    }
    for (const wchar_t* name : {L"stPrintCount", L"stPSCNumerator", L"stPSCDenominator"}) {
        if (XPtr<CXFrame> label = FindControl(name)) {
            label->SetHitTestTransparent();
        }
    }
    for (const wchar_t* name : {L"edPrintCount", L"edPSCNumerator", L"edPSCDenominator"}) {
        XPtr<CXFrame> edit = FindControl(name);
        Observe(edit.p, kEditEventChar);
        Observe(edit.p, kEditEventKillFocus);
    }
    // The printer and paper lists stay empty here and are filled by RunModal; the area and unit
    // lists are fixed.
    printerBox = MakeCombo(L"dpPrinterName", {});
    if (printerBox) {
        printerBox->SetAutoListWidth(1);
    }
    paperBox = MakeCombo(L"dpPaperSize", {});
    areaBox = MakeCombo(L"dpPrintArea", {kAreaDisplay, kAreaExtents, kAreaWindow});
    unitBox = MakeCombo(L"dpPSCUnit", {kUnitMm, kUnitInch});
    if (XPtr<CXFrame> image = FindControl(L"ckPQImage")) {
        image->SetToolTip(L"直接绘制到打印机画布，\n速度稍慢，不支持半透明");
    }
    if (XPtr<CXFrame> speed = FindControl(L"ckPQSpeed")) {
        speed->SetToolTip(L"启用硬件加速渲染成光栅图，\n再绘制到打印机画布，\n速度快，支持半透明");
    }
}

void CCadPrintWnd::ShowCopies() {
    np::printfield::Show(dynamic_cast<CXStatic*>(FindControl(L"stPrintCount").p),
                         dynamic_cast<CXEdit*>(FindControl(L"edPrintCount").p), IntText(printer->copies));
}

// Shows both numbers without their fractions. Show also hides the two edits, so this ends any
// editing in them.
void CCadPrintWnd::ShowCustomScale(int millimeters, double numerator, double denominator) {
    np::printfield::Show(dynamic_cast<CXStatic*>(FindControl(L"stPSCNumerator").p),
                         dynamic_cast<CXEdit*>(FindControl(L"edPSCNumerator").p),
                         IntText(static_cast<long long>(numerator)));
    np::printfield::Show(dynamic_cast<CXStatic*>(FindControl(L"stPSCDenominator").p),
                         dynamic_cast<CXEdit*>(FindControl(L"edPSCDenominator").p),
                         IntText(static_cast<long long>(denominator)));
    if (unitBox) {
        unitBox->SetText(millimeters ? kUnitMm : kUnitInch);
        unitBox->Invalidate();
    }
}

// Shows a message in place of the preview. The paper is hidden first, or an earlier page would
// stay visible along with the text.
void CCadPrintWnd::ShowHint(const wchar_t* text) {
    if (XPtr<CXFrame> paper = FindControl(L"dpPaper")) {
        paper->SetVisible(false);
    }
    if (auto* hint = dynamic_cast<CXStatic*>(FindControl(L"stMakePreviewHint").p)) {
        hint->SetText(text);
        const SIZE size = hint->GetDesiredSize();
        XPtr<CXFrame> preview = FindControl(L"dpPreview");
        const int w = preview ? preview->GetWidth() : 0, h = preview ? preview->GetHeight() : 0;
        // Centres the text: 100 wide in a preview of 300, it runs from 100 to 200.
        hint->SetRect(RECT{(w - size.cx) / 2, (h - size.cy) / 2, (w - size.cx) / 2 + size.cx, (h - size.cy) / 2 + size.cy},
                      false);
        hint->SetVisible(true);
        hint->Invalidate();
    }
}

// Brings every control in line with the printer's settings, schedules the first preview and runs
// the modal loop. The return value is the raw code given to Finish.
int CCadPrintWnd::RunModal(HWND owner) {
    if (printerBox) {
        for (const std::wstring& name : printer->DeviceNames()) {
            printerBox->AddString(name);
        }
        // This is the printer's own current name, which OnComboChanged takes as no change.
        printerBox->SetText(printer->CurrentDevice());
    }
    if (paperBox) {
        for (const std::wstring& name : printer->MediaNames()) {
            paperBox->AddString(name);
        }
        paperBox->SetText(printer->CurrentMedia());
    }
    // A colour type outside 1 to 4 checks the true colour box, and the printer's own value is left
    // alone.
    const int color = printer->ColorType() >= 1 && printer->ColorType() <= 4 ? printer->ColorType() : 0;
    for (int i = 0; i < 5; ++i) {
        SetChecked(kColorBoxes[i], i == color);
    }
    m_checkedColorBox = kColorBoxes[color];
    SetChecked(L"ckVertical", printer->IsPortrait());
    SetChecked(L"ckHorizontal", !printer->IsPortrait());
    XPtr<CXFrame> reselect = FindControl(L"btnSelWindowArea");
    if (reselect) {
        reselect->SetVisible(false);
    }
    if (areaBox) {
        if (printer->IsPlotAreaTypeForDisplay()) {
            areaBox->SetText(kAreaDisplay);
        } else if (printer->IsPlotAreaTypeForExtents()) {
            areaBox->SetText(kAreaExtents);
        } else if (printer->IsPlotAreaTypeForWindow()) {
            areaBox->SetText(kAreaWindow);
            if (reselect) {
                reselect->SetVisible(true);
            }
        } else {
            // With none of the three known area types set, the current view is put into the
            // printer as well as the box, so both agree.
            areaBox->SetText(kAreaDisplay);
            printer->SetPlotType(OdDbPlotSettings::kDisplay);
        }
    }
    ShowCopies();
    const bool fit = printer->IsScaleForFitToPaper();
    SetChecked(L"ckFitToPaper", fit);
    if (fit) {
        if (unitBox) {
            unitBox->SetText(kUnitMm);
        }
    } else {
        // One to one in millimetres stands unless the printer supplies other values.
        int mm = 1;
        double n = 1, d = 1;
        printer->GetCustomPrintScaleParam(mm, n, d);
        ShowCustomScale(mm, n, d);
    }
    // Fitting to the paper leaves no numbers to enter, so the fields are hidden and their group is
    // disabled.
    for (const wchar_t* name : {L"dpPSCNumerator", L"dpPSCDenominator"}) {
        if (XPtr<CXFrame> f = FindControl(name)) {
            f->SetVisible(!fit);
        }
    }
    if (XPtr<CXFrame> group = FindControl(L"dpPrintScaleCustom")) {
        group->SetEnable(!fit);
    }
    SetChecked(L"ckPLWEnable", printer->PrintsLineweights());
    SetChecked(L"ckPLWDisable", !printer->PrintsLineweights());
    SetChecked(L"ckPQImage", printer->UsesGdiPrint());
    SetChecked(L"ckPQSpeed", !printer->UsesGdiPrint());
    LayOutAndRepaint();
    ShowHint(L"生成中...");
    // The first preview is put off so that the window can show its waiting text before the
    // rendering starts. The window may be gone when the timer fires, so the pointer is compared
    // before it is used.
    CCadPrintWnd* self = this;
    SetUITimeout(1, [self] {
        if (g_current == self) {
            self->RefreshPreview();
        }
    });
    PlaceOverOwner();
    return DoModal(owner, owner ? TRUE : FALSE, SW_SHOW);
}

// Returns 1 for print, -1 when the button for recognising the view area was pressed, and 2 for any
// other end. A missing printer also gives 2, without a window. Picking an area closes the window
// as a cancel, so the caller sees 2 there too.
int CCadPrintWnd::ShowModal(HWND owner, std::shared_ptr<CCadPrinter> printer, PickWindowArea onPickWindowArea) {
    if (!printer) {
        return 2;
    }
    XPtr<CCadPrintWnd> window(new CCadPrintWnd());
    window->printer = std::move(printer);
    window->onPickWindowArea = std::move(onPickWindowArea);
    ApplyWindowShadow(window.p);
    const RECT r = window->GetInitialRect();
    const HWND boxOwner = BoxOwner(owner);
    window->Create(boxOwner, &r, nullptr, WS_POPUP, WS_EX_TOOLWINDOW);
    const int result = window->RunModal(boxOwner);
    if (window->m_hWnd) {
        ::DestroyWindow(window->m_hWnd);
    }
    return result == kModalOk ? 1 : result == -1 ? -1 : 2;
}

// Renders the page as large as the preview area allows. The width is tried first: a paper of 2480
// by 3508 in a space of 300 by 400 gives a ratio of 0.12097, which would make it 424 high. The
// height then decides, with 400 / 3508 = 0.11403, and the page becomes about 282 wide.
void CCadPrintWnd::RefreshPreview() {
    if (g_current != this || !printer) {
        return;
    }
    XPtr<CXFrame> preview = FindControl(L"dpPreview");
    if (!preview) {
        return;
    }
    const int m = ScalePx(8);
    const int availW = preview->GetWidth() - 2 * m, availH = preview->GetHeight() - 2 * m;
    const auto paper = printer->GetPaperSizeOfPixel();
    // A paper size of 0 or less is replaced, which also keeps the divisions below from dividing by
    // zero.
    const double pw = paper.first > 0 ? paper.first : 2480, ph = paper.second > 0 ? paper.second : 3508;
    double ratio = availW / pw;
    if (static_cast<int>(ph * ratio) > availH) {
        ratio = availH / ph;
    }
    ++m_previewCount;
    // The ratio is passed as a whole number of hundred-thousandths: 400 / 3508 goes as 11402. When
    // the area is too small for its borders the ratio is not positive, and the null preview makes
    // ShowPreview report a failure.
    ShowPreview(ratio > 0 ? printer->MakePrintData(static_cast<int>(ratio * 100000)) : nullptr);
}

void CCadPrintWnd::ShowPreview(std::shared_ptr<CCadPrintGpBitmap> preview) {
    XPtr<CXFrame> image = FindControl(L"dpCadImage");
    // The control still shows the element of the old preview, whose bitmap is deleted when
    // m_preview is replaced below. It must let go of the element first.
    if (image) {
        image->SetBackground(nullptr);
    }
    // Kept as a member because the image control draws from it for as long as it is shown.
    m_preview = std::move(preview);
    XPtr<CXFrame> area = FindControl(L"dpPreview");
    XPtr<CXFrame> paper = FindControl(L"dpPaper");
    if (!m_preview || !m_preview->element() || !area || !paper || !image) {
        ShowHint(L"生成预览图失败！");
        return;
    }
    const int pw = m_preview->pageSize.cx, ph = m_preview->pageSize.cy;
    // The page is centred in the area, while the image is placed by its own origin on the page.
    const int x = (area->GetWidth() - pw) / 2, y = (area->GetHeight() - ph) / 2;
    paper->SetRect(RECT{x, y, x + pw, y + ph}, false);
    const SIZE size = m_preview->element()->GetSize();
    const int ix = m_preview->origin.x, iy = m_preview->origin.y;
    image->SetRect(RECT{ix, iy, ix + size.cx, iy + size.cy}, false);
    image->SetBackground(m_preview->element());
    if (XPtr<CXFrame> hint = FindControl(L"stMakePreviewHint")) {
        hint->SetVisible(false);
    }
    paper->SetVisible(true);
    area->Relayout();
    area->Invalidate();
}

// Reads the edit and not the label, since the label shows the number without its fraction. Empty
// text, text that is no number, and negative or infinite values all give 1. The cast is needed
// because FindControl is called on a non-const window.
double CCadPrintWnd::FieldValue(const wchar_t* editName) const {
    auto* self = const_cast<CCadPrintWnd*>(this);
    auto* edit = dynamic_cast<CXEdit*>(self->FindControl(editName).p);
    const std::wstring text = edit ? edit->GetText() : std::wstring();
    const double v = text.empty() ? 0 : std::wcstod(text.c_str(), nullptr);
    // A scale of 0 would print nothing: it counts as an empty field.
    return v > 0 && std::isfinite(v) ? v : 1;
}

// Forces the typed number into 1 to 1000 and shows the result: 5000 becomes 1000, while an empty
// field or plain text becomes 1. ShowCopies then also puts the label back in place of the edit.
void CCadPrintWnd::CommitCopies() {
    auto* edit = dynamic_cast<CXEdit*>(FindControl(L"edPrintCount").p);
    if (!edit) {
        return;
    }
    const std::wstring text = edit->GetText();
    long long v = text.empty() ? 1 : std::wcstoll(text.c_str(), nullptr, 10);
    if (v > kMaxCopies) {
        v = kMaxCopies;
    }
    // Nought copies cannot be printed: the field keeps showing at least one.
    if (v < 1) {
        v = 1;
    }
    printer->copies = static_cast<int>(v);
    ShowCopies();
}

// Passes both numbers on whichever field was changed, because the printer takes the scale as a
// whole. The argument only selects the label to rewrite. The edit is left visible here, since
// Enter commits while editing goes on; when the focus is lost, the caller hides it afterwards.
void CCadPrintWnd::CommitScale(bool numerator) {
    const double n = FieldValue(L"edPSCNumerator"), d = FieldValue(L"edPSCDenominator");
    const wchar_t* label = numerator ? L"stPSCNumerator" : L"stPSCDenominator";
    if (auto* st = dynamic_cast<CXStatic*>(FindControl(label).p)) {
        st->SetText(IntText(static_cast<long long>(numerator ? n : d)));
        const SIZE size = st->GetDesiredSize();
        st->SetRect(RECT{0, 0, size.cx, size.cy}, false);
    }
    // A missing unit box counts as millimetres.
    const bool mm = !unitBox || unitBox->GetText() != kUnitInch;
    printer->SetCustomScale(mm, n, d);
    RefreshPreview();
}

// Hands the shared printer, with the settings made so far, to the callback and then closes this
// window. Without a callback the window just closes.
void CCadPrintWnd::PickWindow() {
    if (onPickWindowArea) {
        onPickWindowArea(printer);
    }
    Finish(kModalCancel);
}

// Handles a check box that has just changed. All boxes but the fit box act as options of a group:
// the checked one stays checked and clears its neighbours. The printer is compared before it is
// set, so a preview is rendered only for a real change.
void CCadPrintWnd::OnCheckChanged(const std::wstring& name, bool checked) {
    auto uncheckOthers = [&](std::initializer_list<const wchar_t*> group) {
        for (const wchar_t* other : group) {
            if (name != other) {
                SetChecked(other, false);
            }
        }
    };
    const bool radio = name != L"ckFitToPaper";
    if (radio && !checked) {
        // A checked option cannot be cleared by clicking it.
        SetChecked(name.c_str(), true);
        return;
    }
    for (int i = 0; i < 5; ++i) {
        if (name == kColorBoxes[i]) {
            uncheckOthers({kColorBoxes[0], kColorBoxes[1], kColorBoxes[2], kColorBoxes[3], kColorBoxes[4]});
            m_checkedColorBox = name;
            if (printer->ColorType() != i) {
                printer->SetColorType(i);
                RefreshPreview();
            }
            return;
        }
    }
    if (name == L"ckVertical" || name == L"ckHorizontal") {
        uncheckOthers({L"ckVertical", L"ckHorizontal"});
        const bool portrait = name == L"ckVertical";
        if (printer->IsPortrait() != portrait) {
            printer->SetPortrait(portrait);
            RefreshPreview();
        }
    } else if (name == L"ckPLWEnable" || name == L"ckPLWDisable") {
        uncheckOthers({L"ckPLWEnable", L"ckPLWDisable"});
        const bool on = name == L"ckPLWEnable";
        if (printer->PrintsLineweights() != on) {
            printer->SetLineweightEnabled(on);
            RefreshPreview();
        }
    } else if (name == L"ckPQImage" || name == L"ckPQSpeed") {
        uncheckOthers({L"ckPQImage", L"ckPQSpeed"});
        // Unlike the groups above, this choice is only stored and no preview is rendered for it.
        const bool vector = name == L"ckPQImage";
        if (printer->UsesGdiPrint() != vector) {
            printer->SetUseGdiPrint(vector);
        }
    } else if (name == L"ckFitToPaper") {
        for (const wchar_t* frame : {L"dpPSCNumerator", L"dpPSCDenominator"}) {
            if (XPtr<CXFrame> f = FindControl(frame)) {
                f->SetVisible(!checked);
            }
        }
        if (XPtr<CXFrame> group = FindControl(L"dpPrintScaleCustom")) {
            group->SetEnable(!checked);
        }
        if (checked) {
            if (!printer->IsScaleForFitToPaper()) {
                printer->SetFitToPaper();
                RefreshPreview();
            }
        } else {
            // Leaving the fit mode starts at 1 to 300 in the unit shown. The same numbers go to
            // the printer if it was still fitting, so fields and plot agree.
            const bool mm = !unitBox || unitBox->GetText() != kUnitInch;
            ShowCustomScale(mm ? 1 : 0, 1, 300);
            if (printer->IsScaleForFitToPaper()) {
                printer->SetCustomScale(mm, 1, 300);
                RefreshPreview();
            }
        }
        LayOutAndRepaint();
    }
}

// Works out which list changed from the box itself and what was chosen from its text. A text that
// matches the printer's present state is skipped for the printer, paper and area lists, which
// spares a needless rendering.
void CCadPrintWnd::OnComboChanged(CXComboBox* box) {
    const std::wstring text = box->GetText();
    if (box == printerBox.p) {
        if (text == printer->CurrentDevice()) {
            return;
        }
        printer->SetPrinter(text);
        if (paperBox) {
            // The paper names are read again only after the printer has been switched, as they
            // depend on the device. The current paper is read again too, since the new device may
            // have settled on another one.
            paperBox->ResetContent();
            for (const std::wstring& name : printer->MediaNames()) {
                paperBox->AddString(name);
            }
            paperBox->SetText(printer->CurrentMedia());
            paperBox->Invalidate();
        }
        RefreshPreview();
    } else if (box == paperBox.p) {
        if (text != printer->CurrentMedia()) {
            printer->SetPaper(text);
            RefreshPreview();
        }
    } else if (box == areaBox.p) {
        XPtr<CXFrame> reselect = FindControl(L"btnSelWindowArea");
        // Choosing this entry sets no plot type here; the callback takes over and the window
        // closes. The return keeps the code below from acting on a window that is ending.
        if (text == kAreaWindow) {
            PickWindow();
            return;
        }
        if (reselect) {
            reselect->SetVisible(false);
        }
        if (text == kAreaDisplay && !printer->IsPlotAreaTypeForDisplay()) {
            printer->SetPlotType(OdDbPlotSettings::kDisplay);
            RefreshPreview();
        } else if (text == kAreaExtents && !printer->IsPlotAreaTypeForExtents()) {
            printer->SetPlotType(OdDbPlotSettings::kExtents);
            RefreshPreview();
        }
    } else if (box == unitBox.p) {
        // The numbers are taken over without conversion: 1 to 300 in millimetres becomes 1 to 300
        // in inches.
        printer->SetCustomScale(text != kUnitInch, FieldValue(L"edPSCNumerator"), FieldValue(L"edPSCDenominator"));
        RefreshPreview();
    }
}

// Events with an id of their own are dealt with first; what is left with id 0 is a button press,
// told apart by name. The handlers use the printer unchecked, so this is where a missing one is
// caught.
UINT CCadPrintWnd::OnBoxEvent(int id, CXElement* sender, INT_PTR param) {
    if (!sender || !printer) {
        return 0;
    }
    if (id == kComboTextChanged) {
        if (auto* box = dynamic_cast<CXComboBox*>(sender)) {
            OnComboChanged(box);
        }
        return 0;
    }
    const std::wstring name = sender->GetName();
    if (id == kAsyncChangeEvent) {
        if (auto* box = dynamic_cast<CXCheckBox*>(sender)) {
            OnCheckChanged(name, box->CheckValue == kChecked);
        }
        return 0;
    }
    if (id == 604) {
        // Dropping the "dp" of the frame's name leaves the part its label and edit share:
        // dpPrintCount leads to stPrintCount and edPrintCount. Only three frames with that prefix
        // are observed for this event.
        const std::wstring part = name.substr(2);  // "PrintCount", "PSCNumerator", "PSCDenominator"
        np::printfield::StartEdit(dynamic_cast<CXStatic*>(FindControl((L"st" + part).c_str()).p),
                                  dynamic_cast<CXEdit*>(FindControl((L"ed" + part).c_str()).p));
        return 0;
    }
    if (id == kEditEventChar) {
        auto* typed = reinterpret_cast<TXEditChar*>(param);
        // In the copies field Enter is no command and goes on to the digit filter, which swallows
        // it unless Ctrl is held.
        if (typed && typed->Char && *typed->Char == VK_RETURN && name != L"edPrintCount") {
            // Enter takes the scale at once; the edit keeps the focus.
            *typed->Char = 0;
            typed->Handled = TRUE;
            CommitScale(name == L"edPSCNumerator");
            return 0;
        }
        np::printfield::FilterDigits(param);
        return 0;
    }
    if (id == kEditEventKillFocus) {
        if (name == L"edPrintCount") {
            CommitCopies();
        } else {
            const bool numerator = name == L"edPSCNumerator";
            // The scale is committed before Show overwrites the edit with the shortened number;
            // the other way round, a pasted 2.5 would reach the printer as 2.
            CommitScale(numerator);
            const wchar_t* label = numerator ? L"stPSCNumerator" : L"stPSCDenominator";
            np::printfield::Show(dynamic_cast<CXStatic*>(FindControl(label).p), dynamic_cast<CXEdit*>(sender),
                                 IntText(static_cast<long long>(FieldValue(name.c_str()))));
        }
        return 0;
    }
    if (id != 0) {
        return 0;
    }
    if (name == L"BtnClose") {
        Finish(kModalCancel);
    } else if (name == L"btnPrint") {
        Finish(kModalOk);
    } else if (name == L"btnDiscernViewRect") {
        Finish(-1);
    } else if (name == L"btnSelWindowArea") {
        PickWindow();
    } else if (name == L"btnAddPrintCount") {
        // The buttons keep to the same range of 1 to 1000 as a typed number.
        if (printer->copies < kMaxCopies) {
            ++printer->copies;
            ShowCopies();
        }
    } else if (name == L"btnDecPrintCount") {
        if (printer->copies > 1) {
            --printer->copies;
            ShowCopies();
        }
    } else if (name == L"btnPrinterAttrib") {
        if (!printer->ShowPrinterProperties(m_hWnd)) {
            if (PropertiesFailureBox()) {
                PropertiesFailureBox()(m_hWnd);
            } else {
                ShowNormalMsgBox(m_hWnd, L"打开属性窗失败",
                                 L"打开此打印机的属性窗失败，请打开操作系统控制面板检查此打印机设备是否正常。", 1);
            }
        }
    } else if (name == L"btnSetPrintMargin") {
        // The printer's margins are asked for at each press, so they belong to the printer and
        // paper chosen at that moment.
        const CRectDB printerMargins = printer->GetPrinterMargins();
        std::shared_ptr<CRectDB> chosen =
            MarginWindowHook() ? MarginWindowHook()(m_hWnd, printer->userMargins, printerMargins)
                               : CCadPrintMarginCfgWnd::ShowModal(m_hWnd, printer->userMargins, printerMargins);
        // Null means the margin window was cancelled: the old margins stay and no preview is
        // rendered.
        if (chosen) {
            printer->userMargins = *chosen;
            RefreshPreview();
        }
    }
    return 0;
}
