/*
 * Connects the controls of the print settings pane with the print output and its CCadPrinter
 * engine, in both directions. Fill copies the engine's state into the controls; OnEvent sends each
 * control event to a handler that changes the engine or the output and mostly calls
 * NotifyParamChanged, so that the preview is drawn again. Handlers ask Target for printer and
 * engine on each event instead of keeping them, because the output can be replaced. The margins
 * and copies last shown are kept in the pane, and Reapply writes them to a new engine. Bind has to
 * run first, since it finds the controls the other methods use.
 */
#include "viewrect/ui/PVRPrintPane.h"

#include <algorithm>

#include "output/CadPrintField.h"
#include "ui/core/SkinLoader.h"
#include "viewrect/output/ViewRectManager.h"
#include "viewrect/output/ViewRectPrinter.h"

namespace {

// These texts are both the items of the unit box and what IsCustomScaleUnitMm compares with, so an
// item and its constant have to stay identical.
constexpr const wchar_t* kUnitMm = L"毫米";
constexpr const wchar_t* kUnitInch = L"英寸";
// Upper limit of the copies, both for the plus button and for a typed number; the lower limit is
// 1.
constexpr int kMaxCopies = 1000;
// The scale shown and applied when fit to paper is switched off: 1 to 300 in the unit then
// selected. The scale used before the fit is not brought back.
constexpr int kUnfitNumerator = 1;
constexpr int kUnfitDenominator = 300;

// In the order of the pane's margin enumeration: top, bottom, left, right.
constexpr const wchar_t* kMarginNames[] = {L"CPPTMargin", L"CPPBMargin", L"CPPLMargin", L"CPPRMargin"};
// Put in the middle of the button names in Bind, in the same order as the margins: index 0 gives
// btnCPPDecTMargin and btnCPPAddTMargin.
constexpr const wchar_t* kMarginLetters[] = {L"T", L"B", L"L", L"R"};

// A control that was not found matches nothing, not even a null sender. The cast makes both sides
// CXElement pointers, so the same object is compared at the same base address.
bool Is(const XPtr<CXFrame>& control, const CXElement* sender) {
    return control && static_cast<const CXElement*>(control.p) == sender;
}

}  // namespace

// The pane comes back unbound and unfilled; its caller still has to call Bind and then Fill.
std::unique_ptr<CPVRPane> CreatePrintPane(IPVRPaneHost* host) {
    return std::make_unique<CPVRPrintPane>(host);
}

// The host is kept as a plain pointer and not owned, so it has to stay valid while the pane
// handles events. Null is allowed: Target then finds no manager, and the properties dialog gets no
// parent window.
CPVRPrintPane::CPVRPrintPane(IPVRPaneHost* host) : m_host(host) {}

CPVRPrintPane::~CPVRPrintPane() = default;

// Loads the pane's skin into the given frame, then looks up and subscribes every control. A
// missing control does not stop the work: the rest is still bound and the answer is false at the
// end. Only a wrong frame type or a failed load returns early.
bool CPVRPrintPane::Bind(CXElement* paneFrame, IEventObserver* observer) {
    auto* root = dynamic_cast<CXFrame*>(paneFrame);
    if (!root) {
        return false;
    }
    // The skin's definition would rename the page's frame, which the page finds by its name.
    const std::wstring frameName = root->GetName();
    const HRESULT loaded = LoadSkinElement(L"\\ViewRect\\printpane.xml", "printpane", root);
    // Put back before the result is looked at, so the page still finds its frame after a failed
    // load.
    root->SetName(frameName);
    m_root = root;
    if (FAILED(loaded)) {
        return false;
    }
    bool complete = true;
    // Finds one button and subscribes to its event 0, the press that OnButton handles. A missing
    // button clears complete, which is captured by reference.
    auto button = [&](const std::wstring& name) {
        XPtr<CXFrame> b = FindPaneControl(root, name);
        if (b && observer) {
            b->AddEventObserver(0, observer);
        }
        complete = complete && b;
        return b;
    };
    m_btnPrinterAttrib = button(L"btnCPPrinterAttrib");
    m_btnUsePrinterMargin = button(L"btnCPPUsePMargin");
    m_btnDecCopies = button(L"btnCPPDecPrintCount");
    m_btnAddCopies = button(L"btnCPPAddPrintCount");
    for (int i = 0; i < kMarginCount; ++i) {
        m_btnDecMargin[i] = button(std::wstring(L"btnCPPDec") + kMarginLetters[i] + L"Margin");
        m_btnAddMargin[i] = button(std::wstring(L"btnCPPAdd") + kMarginLetters[i] + L"Margin");
        // The Bind call stands left of the && so that it runs even when complete is already false;
        // the other way round, one missing control would leave all later ones unbound.
        complete = m_margins[i].Bind(root, kMarginNames[i], observer) && complete;
    }
    // All three rules are off for the copies: Enter is dropped, so a typed count is taken over
    // only when the edit loses the focus. The margin and scale boxes use the default rules, where
    // Enter commits as well.
    complete = m_copies.Bind(root, L"CPPrintCount", observer, {false, false, false}) && complete;
    complete = m_numerator.Bind(root, L"CPPSCNumerator", observer) && complete;
    complete = m_denominator.Bind(root, L"CPPSCDenominator", observer) && complete;

    // The numbers are the values the handlers test: 1 is portrait here, lineweights on and GDI
    // printing in the groups below. Fill passes the same numbers to Show, so both places must
    // change together.
    complete = m_orientation.Bind(root, {{L"ckCPPVertical", 1}, {L"ckCPPHorizontal", 0}}, observer) && complete;
    // True colour first: any colour kind the group does not know shows as true colour.
    complete = m_color.Bind(root,
                            {{L"ckCPPCTrueClr", 0},
                             {L"ckCPPCRed", 1},
                             {L"ckCPPCBlue", 2},
                             {L"ckCPPCGray", 3},
                             {L"ckCPPCBlackWhite", 4}},
                            observer) &&
               complete;
    complete = m_lineweights.Bind(root, {{L"ckCPPLWDisable", 0}, {L"ckCPPLWEnable", 1}}, observer) && complete;
    complete = m_printMode.Bind(root, {{L"ckCPPQImage", 1}, {L"ckCPPQSpeed", 0}}, observer) && complete;
    // Not part of a radio group, because this box may be checked or unchecked freely; OnToggled
    // therefore handles it before the groups.
    m_fitToPaper = XPtr<CXCheckBox>(dynamic_cast<CXCheckBox*>(FindPaneControl(root, L"ckCPPFitToPaper").p));
    if (m_fitToPaper && observer) {
        m_fitToPaper->AddEventObserver(kAsyncChangeEvent, observer);
    }
    m_scaleCustom = FindPaneControl(root, L"dpCPPScaleCustom");
    complete = complete && m_fitToPaper && m_scaleCustom;

    // Starts empty, as does the paper box: both lists come from the engine and are put in by Fill.
    // Only the units are fixed and added here.
    m_printerBox = BuildPaneCombo(root, L"dpCPPrinterName", {}, observer);
    if (m_printerBox) {
        // Printer names are often longer than the box.
        m_printerBox->SetAutoListWidth(1);
    }
    m_paperBox = BuildPaneCombo(root, L"dpCPPPaperSize", {}, observer);
    m_unitBox = BuildPaneCombo(root, L"dpCPPSCUnit", {kUnitMm, kUnitInch}, observer);
    complete = complete && m_printerBox && m_paperBox && m_unitBox;

    // No change to complete here: the print mode group has already counted a missing box.
    if (XPtr<CXFrame> image = FindPaneControl(root, L"ckCPPQImage")) {
        image->SetToolTip(L"直接绘制到打印机画布，\n速度稍慢，不支持半透明");
    }
    if (XPtr<CXFrame> speed = FindPaneControl(root, L"ckCPPQSpeed")) {
        speed->SetToolTip(L"启用硬件加速渲染成光栅图，\n再绘制到打印机画布，\n速度快，支持半透明");
    }
    return complete;
}

// Takes the given output when it is a print output. For null or another kind the cast gives null,
// and the manager's print output is used, created if need be. Both members may come back null, and
// a printer may come without an engine, so callers check the one they use.
CPVRPrintPane::TTarget CPVRPrintPane::Target(const std::shared_ptr<CViewRectOutput>& given) const {
    TTarget target;
    target.printer = std::dynamic_pointer_cast<CViewRectPrinter>(given);
    if (!target.printer) {
        std::shared_ptr<CViewRectManager> manager = m_host ? m_host->GetPaneManager() : nullptr;
        if (manager && manager->CreateOutput(vr_print)) {
            target.printer = std::dynamic_pointer_cast<CViewRectPrinter>(manager->GetOutput(vr_print));
        }
    }
    if (target.printer) {
        target.engine = target.printer->GetCadPrinter();
    }
    return target;
}

void CPVRPrintPane::Relayout() {
    if (m_root) {
        m_root->Relayout();
        m_root->Invalidate();
    }
}

// ---- displays

double& CPVRPrintPane::MarginOf(CRectDB& margins, int which) {
    // The reference lets one function serve both reading and writing, on the engine's margins as
    // well as on the shown ones. Every index other than the first three gives the right margin.
    switch (which) {
        case kTop:
            return margins.top;
        case kBottom:
            return margins.bottom;
        case kLeft:
            return margins.left;
        default:
            return margins.right;
    }
}

// The number is kept beside the text because Reapply needs the value itself, while the box holds
// only what MarginText made of it.
void CPVRPrintPane::ShowMargin(int which, double value) {
    MarginOf(m_shownMargins, which) = value;
    m_margins[which].Show(np::printfield::MarginText(value));
}

void CPVRPrintPane::ShowTopMargin(double value) {
    ShowMargin(kTop, value);
}

void CPVRPrintPane::ShowBottomMargin(double value) {
    ShowMargin(kBottom, value);
}

void CPVRPrintPane::ShowLeftMargin(double value) {
    ShowMargin(kLeft, value);
}

void CPVRPrintPane::ShowRightMargin(double value) {
    ShowMargin(kRight, value);
}

// Changes the display and the remembered count only; the callers set the count on the output
// themselves where that is needed.
void CPVRPrintPane::ShowPrintCount(int count) {
    m_shownCopies = count;
    m_copies.Show(PaneIntText(count));
}

// The boxes hold whole numbers, so the cast cuts a fraction off: a denominator of 2.5 is shown as
// 2. Nothing is applied to the engine here.
void CPVRPrintPane::ShowCustomScale(bool millimetres, double numerator, double denominator) {
    m_numerator.Show(PaneIntText(static_cast<long long>(numerator)));
    m_denominator.Show(PaneIntText(static_cast<long long>(denominator)));
    if (m_unitBox) {
        m_unitBox->SetText(millimetres ? kUnitMm : kUnitInch);
        m_unitBox->Invalidate();
    }
}

bool CPVRPrintPane::IsCustomScaleUnitMm() const {
    // Millimetres is the answer for everything but the exact inch text, including an empty box and
    // a missing one.
    return !m_unitBox || m_unitBox->GetText() != kUnitInch;
}

namespace {

// An empty field and one of 0 both count as 1: the engine takes the scale unchecked, and a scale of
// 0 or a division by 0 would print nothing.
long long ScaleFieldValue(const std::wstring& text) {
    const long long v = PaneLeadingNumber(text);
    return v > 0 ? v : 1;
}

}  // namespace

// Reads the edit and not the label, so a number that was typed but not yet committed already
// counts. An edit holding 0 gives 1.0.
double CPVRPrintPane::GetScaleNumerator() const {
    return static_cast<double>(ScaleFieldValue(m_numerator.GetEditText()));
}

double CPVRPrintPane::GetScaleDenominator() const {
    return static_cast<double>(ScaleFieldValue(m_denominator.GetEditText()));
}

// Under fit to paper the two numbers are hidden and the area around them is disabled, since a
// custom scale has no effect then. Only the look changes; the engine's mode is set by the callers.
void CPVRPrintPane::ShowScaleBoxes(bool fitToPaper) {
    for (CPVRValueBox* box : {&m_numerator, &m_denominator}) {
        if (box->Frame()) {
            box->Frame()->SetVisible(!fitToPaper);
        }
    }
    if (m_scaleCustom) {
        m_scaleCustom->SetEnable(!fitToPaper);
    }
}

// ---- filling

void CPVRPrintPane::Fill(const std::shared_ptr<CViewRectOutput>& output) {
    // Without an engine nothing is shown and m_filled stays as it was, so after a first Fill that
    // fails Reapply does nothing.
    const auto [printer, engine] = Target(output);
    if (!engine) {
        return;
    }
    FillPaneCombo(m_printerBox.p, engine->DeviceNames(), engine->CurrentDevice());
    FillPaneCombo(m_paperBox.p, engine->MediaNames(), engine->CurrentMedia());
    m_orientation.Show(engine->IsPortrait() ? 1 : 0);
    ShowLeftMargin(engine->userMargins.left);
    ShowTopMargin(engine->userMargins.top);
    ShowRightMargin(engine->userMargins.right);
    ShowBottomMargin(engine->userMargins.bottom);
    m_color.Show(engine->ColorType());
    ShowPrintCount(engine->copies);
    // Under fit to paper the unit goes back to millimetres. Unchecking the box later reads the
    // unit from there, so it starts with 1:300 in millimetres.
    if (engine->IsScaleForFitToPaper()) {
        SetPaneBoxChecked(m_fitToPaper.p, true);
        if (m_unitBox) {
            m_unitBox->SetText(kUnitMm);
            m_unitBox->Invalidate();
        }
        ShowScaleBoxes(true);
    } else {
        SetPaneBoxChecked(m_fitToPaper.p, false);
        // These start values, millimetres at 1:1, stand for whatever the engine's call does not
        // write.
        int millimetres = 1;
        double numerator = 1, denominator = 1;
        engine->GetCustomPrintScaleParam(millimetres, numerator, denominator);
        ShowCustomScale(millimetres != 0, numerator, denominator);
        ShowScaleBoxes(false);
    }
    m_lineweights.Show(engine->PrintsLineweights() ? 1 : 0);
    m_printMode.Show(engine->UsesGdiPrint() ? 1 : 0);
    // From here on the shown margins and copies come from an engine, and Reapply may write them to
    // another one.
    m_filled = true;
    Relayout();
}

void CPVRPrintPane::Reapply(const std::shared_ptr<CViewRectOutput>& output) {
    // Before the first fill the pane only holds its start values, which must not overwrite those
    // of an engine.
    if (!m_filled) {
        return;
    }
    const auto [printer, engine] = Target(output);
    if (!engine) {
        return;
    }
    // What is shown is what prints: the margins live only in an engine, and this one is new.
    engine->userMargins = m_shownMargins;
    printer->SetCopies(m_shownCopies);
}

// ---- events

bool CPVRPrintPane::OnEvent(int id, CXElement* sender, INT_PTR param) {
    if (!sender) {
        return false;
    }
    switch (id) {
        case 0:
            return OnButton(sender);
        case kAsyncChangeEvent:
            return OnToggled(sender);
        case 604:
        case kEditEventChar:
        case kEditEventKillFocus:
            return OnValueBox(id, sender, param);
        case kComboTextChanged:
            return OnCombo(sender);
        default:
            return false;
    }
}

bool CPVRPrintPane::OnButton(CXElement* sender) {
    for (int i = 0; i < kMarginCount; ++i) {
        if (Is(m_btnDecMargin[i], sender)) {
            StepMargin(i, -1);
            return true;
        }
        if (Is(m_btnAddMargin[i], sender)) {
            StepMargin(i, 1);
            return true;
        }
    }
    if (Is(m_btnDecCopies, sender)) {
        StepCopies(-1);
        return true;
    }
    if (Is(m_btnAddCopies, sender)) {
        StepCopies(1);
        return true;
    }
    // Tested before Target is called, because Target can create an output, and an unrelated button
    // must not cause that.
    if (!Is(m_btnPrinterAttrib, sender) && !Is(m_btnUsePrinterMargin, sender)) {
        return false;
    }
    const auto [printer, engine] = Target();
    if (!engine) {
        return true;
    }
    if (Is(m_btnPrinterAttrib, sender)) {
        // It notifies on success and shows its own box on failure.
        printer->ShowPrinterProperties(m_host ? m_host->GetPaneHostWindow() : nullptr);
        return true;
    }
    // The engine gets the margins before the notification, so the redraw already uses them. The
    // four Show calls then also record them for Reapply.
    const CRectDB margins = engine->GetPrinterMargins();
    engine->userMargins = margins;
    printer->NotifyParamChanged();
    ShowLeftMargin(margins.left);
    ShowTopMargin(margins.top);
    ShowRightMargin(margins.right);
    ShowBottomMargin(margins.bottom);
    return true;
}

void CPVRPrintPane::StepMargin(int which, double step) {
    const auto [printer, engine] = Target();
    if (!engine) {
        return;
    }
    // A reference into the engine: the assignment below is what stores the new margin.
    double& margin = MarginOf(engine->userMargins, which);
    // At 0 a further step down ends here, which saves a redraw that would show the same picture.
    if (step < 0 && margin <= 0) {
        return;
    }
    // A step that would pass 0 stops there: 0.4 less 1 gives 0, not -0.6.
    margin = std::max(0.0, margin + step);
    printer->NotifyParamChanged();
    ShowMargin(which, margin);
}

void CPVRPrintPane::StepCopies(int step) {
    const auto [printer, engine] = Target();
    if (!engine) {
        return;
    }
    // Steps from the output's real count, not from a number typed in the edit and not yet
    // committed. At 1 the minus button does nothing, and at 1000 the plus button does nothing.
    const int copies = engine->copies;
    if ((step < 0 && copies <= 1) || (step > 0 && copies >= kMaxCopies)) {
        return;
    }
    // The count does not change the picture: no redraw.
    printer->SetCopies(copies + step);
    ShowPrintCount(copies + step);
}

bool CPVRPrintPane::OnToggled(CXElement* sender) {
    if (m_fitToPaper && sender == static_cast<CXElement*>(static_cast<CXFrame*>(m_fitToPaper.p))) {
        const auto [printer, engine] = Target();
        if (!engine) {
            return true;
        }
        // The framework has toggled the box before the event arrives, so this is already the new
        // state.
        if (IsPaneBoxChecked(m_fitToPaper.p)) {
            ShowScaleBoxes(true);
            // The mode is compared first, so an engine that already fits to the paper is neither
            // set again nor redrawn.
            if (!engine->IsScaleForFitToPaper()) {
                engine->SetFitToPaper();
                printer->NotifyParamChanged();
            }
        } else {
            // The unit is kept and only the two numbers are reset to 1 and 300. The boxes are
            // filled before they are made visible again.
            const bool millimetres = IsCustomScaleUnitMm();
            ShowCustomScale(millimetres, kUnfitNumerator, kUnfitDenominator);
            ShowScaleBoxes(false);
            if (engine->IsScaleForFitToPaper()) {
                engine->SetCustomScale(millimetres, kUnfitNumerator, kUnfitDenominator);
                printer->NotifyParamChanged();
            }
        }
        Relayout();
        return true;
    }
    CPVRRadioGroup* groups[] = {&m_orientation, &m_color, &m_lineweights, &m_printMode};
    CPVRRadioGroup* group = nullptr;
    for (CPVRRadioGroup* g : groups) {
        if (g->Owns(sender)) {
            group = g;
        }
    }
    if (!group) {
        return false;
    }
    const auto [printer, engine] = Target();
    int value = 0;
    // The group's OnToggled must run first, even without an engine: it is what keeps exactly one
    // box checked. It answers false when the user only pressed the box already chosen, and then
    // there is nothing to apply.
    if (!group->OnToggled(sender, &value) || !engine) {
        return true;
    }
    if (group == &m_orientation) {
        if ((value != 0) != engine->IsPortrait()) {
            engine->SetPortrait(value != 0);
            printer->NotifyParamChanged();
        }
    } else if (group == &m_color) {
        // Applied without comparing with the engine, since the group reports true only for a newly
        // chosen box.
        engine->SetColorType(value);
        printer->NotifyParamChanged();
    } else if (group == &m_lineweights) {
        if ((value != 0) != engine->PrintsLineweights()) {
            engine->SetLineweightEnabled(value != 0);
            printer->NotifyParamChanged();
        }
    } else if (value != 0) {
        // Drawing into the printer's page looks the same on the preview: stored, no redraw.
        if (!engine->UsesGdiPrint()) {
            engine->SetUseGdiPrint(true);
        }
    } else if (engine->UsesGdiPrint()) {
        // Leaving GDI printing does redraw, unlike the change to it above.
        engine->SetUseGdiPrint(false);
        printer->NotifyParamChanged();
    }
    return true;
}

// Each box turns the raw event into an action, and only the commit actions reach the engine. An
// event of an owned box counts as handled even if it only opened the edit or filtered a character.
bool CPVRPrintPane::OnValueBox(int id, CXElement* sender, INT_PTR param) {
    for (int i = 0; i < kMarginCount; ++i) {
        if (m_margins[i].Owns(sender)) {
            CommitMargin(i, m_margins[i].OnEvent(id, sender, param));
            return true;
        }
    }
    if (m_copies.Owns(sender)) {
        if (m_copies.OnEvent(id, sender, param) == CPVRValueBox::kCommitFocusLoss) {
            CommitCopies();
        }
        return true;
    }
    for (CPVRValueBox* box : {&m_numerator, &m_denominator}) {
        if (box->Owns(sender)) {
            const CPVRValueBox::EAction action = box->OnEvent(id, sender, param);
            if (action == CPVRValueBox::kCommitEnter || action == CPVRValueBox::kCommitFocusLoss) {
                // The box's address tells which half of the scale was edited.
                CommitScale(box == &m_numerator);
            }
            return true;
        }
    }
    return false;
}

void CPVRPrintPane::CommitMargin(int which, CPVRValueBox::EAction action) {
    if (action != CPVRValueBox::kCommitEnter && action != CPVRValueBox::kCommitFocusLoss) {
        return;
    }
    const auto [printer, engine] = Target();
    CPVRValueBox& box = m_margins[which];
    const double value = np::printfield::MarginValue(box.GetEditText());
    const std::wstring text = np::printfield::MarginText(value);
    // The text is made again from the parsed value, so the box shows what is really applied. Show
    // is not used because it would hide the edit, which has to stay open after Enter.
    box.SetEditText(text);
    box.SetLabelText(text);
    // Recorded before the engine is checked, so a margin typed while there is no engine still
    // reaches a later one through Reapply.
    MarginOf(m_shownMargins, which) = value;
    if (!engine) {
        return;
    }
    double& margin = MarginOf(engine->userMargins, which);
    // Enter followed by leaving the edit commits the same value twice; the second time nothing
    // differs and no redraw is asked for.
    if (margin != value) {
        margin = value;
        printer->NotifyParamChanged();
    }
}

void CPVRPrintPane::CommitCopies() {
    // Only a real loss of the focus commits; Enter was dropped by the filter.
    if (m_copies.EditHasFocus()) {
        return;
    }
    const auto [printer, engine] = Target();
    const std::wstring text = m_copies.GetEditText();
    // Kept as long long until it is limited, so that a typed number too big for an int is cut to
    // 1000 before the cast. An empty field or 0 becomes 1, and 2500 becomes 1000.
    long long count = PaneLeadingNumber(text);
    if (text.empty() || count < 1) {
        // No copies cannot be printed: the field shows at least one, as the print dialog does.
        count = 1;
        m_copies.SetEditText(PaneIntText(count));
    } else if (count > kMaxCopies) {
        count = kMaxCopies;
        m_copies.SetEditText(PaneIntText(count));
    }
    m_copies.SetLabelText(PaneIntText(count));
    m_shownCopies = static_cast<int>(count);
    // The printer is enough here, as the copies are set on the output and not through the engine.
    if (printer) {
        printer->SetCopies(static_cast<int>(count));
    }
}

void CPVRPrintPane::CommitScale(bool numerator) {
    CPVRValueBox& box = numerator ? m_numerator : m_denominator;
    const std::wstring text = box.GetEditText();
    const long long typed = PaneLeadingNumber(text);
    const long long value = ScaleFieldValue(text);
    // The edit is rewritten only when it was empty or its number was replaced: 0 turns into 1,
    // while 50 is left as typed.
    if (text.empty() || typed != value) {
        box.SetEditText(PaneIntText(value));
    }
    box.SetLabelText(PaneIntText(value));
    const auto [printer, engine] = Target();
    if (!engine) {
        return;
    }
    // The half just edited uses the value worked out above; the other is read from its own edit.
    // With 1 above and 0 typed below, the scale becomes 1:1.
    const double n = numerator ? static_cast<double>(value) : GetScaleNumerator();
    const double d = numerator ? GetScaleDenominator() : static_cast<double>(value);
    // Applied and redrawn even when the number did not change.
    engine->SetCustomScale(IsCustomScaleUnitMm(), n, d);
    printer->NotifyParamChanged();
}

bool CPVRPrintPane::OnCombo(CXElement* sender) {
    const bool printerBox = m_printerBox && sender == static_cast<CXElement*>(static_cast<CXFrame*>(m_printerBox.p));
    const bool paperBox = m_paperBox && sender == static_cast<CXElement*>(static_cast<CXFrame*>(m_paperBox.p));
    const bool unitBox = m_unitBox && sender == static_cast<CXElement*>(static_cast<CXFrame*>(m_unitBox.p));
    if (!printerBox && !paperBox && !unitBox) {
        return false;
    }
    const auto [printer, engine] = Target();
    if (!engine) {
        return true;
    }
    if (printerBox) {
        const std::wstring text = m_printerBox->GetText();
        // A text equal to the current device ends here, so the printer is not set again and the
        // paper list is not rebuilt.
        if (text == engine->CurrentDevice()) {
            return true;
        }
        engine->SetPrinter(text);
        printer->NotifyParamChanged();
        // The paper sizes belong to the device, so the list is read again after SetPrinter; before
        // it, the old printer's sizes would be shown.
        FillPaneCombo(m_paperBox.p, engine->MediaNames(), engine->CurrentMedia());
    } else if (paperBox) {
        const std::wstring text = m_paperBox->GetText();
        if (text != engine->CurrentMedia()) {
            engine->SetPaper(text);
            printer->NotifyParamChanged();
        }
    } else {
        // The numbers are not converted with the unit: 1:300 in millimetres becomes 1:300 in
        // inches.
        engine->SetCustomScale(IsCustomScaleUnitMm(), GetScaleNumerator(), GetScaleDenominator());
        printer->NotifyParamChanged();
    }
    return true;
}
