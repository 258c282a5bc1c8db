/*
 * Runs the settings pane for PDF and picture export, one class serving both skins. Bind loads the
 * skin and finds the controls; until it has succeeded, Fill and OnEvent do nothing. A user's
 * change travels from OnEvent to a handler, which looks up the current exporter through Target,
 * writes into its record, asks for a new preview if the picture changes, and in most cases saves
 * the field with Store. Fill goes the other way: it shows an exporter's record in the controls and
 * first replaces values the controls cannot show.
 */
#include "viewrect/ui/PVRExportPane.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

#include "app/PVConfigMgr.h"
#include "app/windows/ShellHelpers.h"
#include "controls/XComboBox.h"
#include "kithost/KitDebugLog.h"
#include "output/ExportImgCfgWnd.h"
#include "output/ExportPdfCfgWnd.h"
#include "platform/core/CrtString.h"
#include "platform/core/Path.h"
#include "platform/win/WinUser.h"
#include "ui/controls/XButton.h"
#include "ui/controls/XEdit.h"
#include "ui/controls/XStatic.h"
#include "ui/core/SkinLoader.h"
#include "ui/core/XDockPanel.h"
#include "viewrect/output/ViewRectExporters.h"
#include "viewrect/output/ViewRectManager.h"

namespace {

// The two colours double as the values of the background radio buttons, so they pass through int
// and back unchanged.
constexpr ODCOLORREF kWhite = 0xFFFFFF;
constexpr ODCOLORREF kBlack = 0;

// Lineweight factors move in exact tenths: 1.0 - 0.1 nine times is 0.1, not 0.09999.
double Tenths(double value) {
    // Halves round away from zero: 0.25 becomes 2.5, then 3, and comes back as 0.3.
    return std::round(value * 10.0) / 10.0;
}

// False for a path that names a file as well as for one that does not exist.
bool IsExistingFolder(const std::wstring& folder) {
    return !folder.empty() && PathIsDirectoryW(folder.c_str());
}

}  // namespace

// The output a handler changes, with the three fields both records share.
struct CPVRExportPane::TTarget {
    // The raw pointers below lead into this exporter and its record. Holding the exporter keeps it
    // alive during a handler; a target is made for one call and not stored.
    std::shared_ptr<CViewRectOutput> output;
    CViewRectToPdfExporter* pdf = nullptr;
    CViewRectToImageExporter* image = nullptr;
    TCad2PdfExportParam* pdfParam = nullptr;
    TCad2ImgExportParam* imgParam = nullptr;
    int* colorMode = nullptr;
    ODCOLORREF* background = nullptr;
    double* lineweight = nullptr;

    // The colour mode is set together with the record, background and lineweight, so a true target
    // has all of them. `pdf` or `image` alone proves less: either can be set for an exporter that
    // has no record.
    explicit operator bool() const { return colorMode != nullptr; }
    // A change that alters the picture: the preview is made again.
    void Notify() const { output->NotifyParamChanged(); }
};

CPVRExportPane::CPVRExportPane(IPVRPaneHost* host, ViewRectOutputType type) : m_host(host), m_type(type) {}

CPVRExportPane::~CPVRExportPane() = default;

std::unique_ptr<CPVRPane> CreateExportPane(IPVRPaneHost* host, ViewRectOutputType type) {
    // Other output types have no export pane and give null.
    if (type != vr_topdf && type != vr_toimg) {
        return nullptr;
    }
    return std::make_unique<CPVRExportPane>(host, type);
}

// Builds a control's name in the skin: `ck` and `BCBlack` give `ckCPTPBCBlack` in the PDF pane and
// `ckCPTIBCBlack` in the picture pane. This lets both panes share the binding code and handlers.
std::wstring CPVRExportPane::Name(const wchar_t* kind, const wchar_t* role) const {
    return std::wstring(kind) + (IsPdf() ? L"CPTP" : L"CPTI") + role;
}

CXFrame* CPVRExportPane::Control(const std::wstring& name) const {
    // The pane's tree holds the control as long as the pane lives.
    return FindPaneControl(m_root.p, name).p;
}

// Returns false when the frame, the skin or a needed control is missing. The panel is then taken
// out of the frame again and `m_root` stays unset.
bool CPVRExportPane::Bind(CXElement* paneFrame, IEventObserver* observer) {
    auto* frame = dynamic_cast<CXFrame*>(paneFrame);
    if (!frame) {
        return false;
    }
    // The skin fills a panel of its own inside the page's frame, which keeps its name and place.
    XPtr<CXDockPanel> root(new CXDockPanel());
    root->SetParent(frame);
    root->SetDockType(kDockFill);
    const wchar_t* skin = IsPdf() ? L"\\ViewRect\\pdfpane.xml" : L"\\ViewRect\\imagepane.xml";
    if (FAILED(LoadSkinElement(skin, IsPdf() ? "pdfpane" : "imagepane", root.p))) {
        LogDebug(L"Frame page: the pane skin %s cannot be read", skin);
        frame->RemoveChild(root.p);
        return false;
    }
    CXFrame* r = root.p;
    // The radio lists below take bare `c_str()` pointers. These locals keep the strings alive
    // until the Bind calls are done; a pointer into a temporary from Name would dangle.
    const std::wstring bcBlack = Name(L"ck", L"BCBlack"), bcWhite = Name(L"ck", L"BCWhite"),
                       lcBlackWhite = Name(L"ck", L"LCBlackWhite"), lcGray = Name(L"ck", L"LCGray"),
                       lcTrueClr = Name(L"ck", L"LCTrueClr"), disableLW = Name(L"ck", L"DisableLW"),
                       enableLW = Name(L"ck", L"EnableLW"), srcPath = Name(L"ck", L"SrcPath"),
                       customPath = Name(L"ck", L"CustomPath");
    bool complete =
        m_background.Bind(r, {{bcBlack.c_str(), int(kBlack)}, {bcWhite.c_str(), int(kWhite)}}, observer);
    // The numbers are the record's own colour modes, since OnLineColor stores them as they come: 2
    // black and white, 1 grey, 0 true colour.
    complete &= m_lineColor.Bind(r, {{lcBlackWhite.c_str(), 2}, {lcGray.c_str(), 1}, {lcTrueClr.c_str(), 0}},
                                 observer);
    complete &= m_lineweight.Bind(r, {{disableLW.c_str(), 0}, {enableLW.c_str(), 1}}, observer);
    complete &= m_folderOption.Bind(r, {{srcPath.c_str(), 0}, {customPath.c_str(), 1}}, observer);
    complete &= m_lwValue.Bind(r, Name(L"", L"LWValue"), observer, TPVRValueBoxRules{true, true, true});
    complete &= m_folderBox.Bind(r, Name(L"", L"CstmPath"), observer, TPVRValueBoxRules{false, false, false});
    // The results of these lookups are tested together in the loop further down.
    m_lwRegion = FindPaneControl(r, Name(L"dp", L"LWValueRegion"));
    m_decLW = FindPaneControl(r, Name(L"btn", L"DecLWValue"));
    m_addLW = FindPaneControl(r, Name(L"btn", L"AddLWValue"));
    m_folderRegion = FindPaneControl(r, Name(L"dp", L"CstmPathRegion"));
    m_browse = FindPaneControl(r, Name(L"btn", L"CustomPath"));
    if (IsPdf()) {
        complete &= m_orientation.Bind(r, {{L"ckCPTPVertical", 1}, {L"ckCPTPHorizontal", 0}}, observer);
        complete &= m_files.Bind(r, {{L"ckCPTPMoreFile", 0}, {L"ckCPTPOneFile", 1}}, observer);
        m_paperDirection = FindPaneControl(r, L"dpCPTPPaperDirection");
        // The entries follow the order of PdfPaperTexts, and an entry's index is the paper type
        // kept in the record.
        m_combo = BuildPaneCombo(r, L"dpCPTPPaperSize", PdfPaperTexts(), observer);
        complete &= bool(m_paperDirection);
    } else {
        complete &=
            m_quality.Bind(r, {{L"ckCPTIQNormal", 0}, {L"ckCPTIQ4K", 1}, {L"ckCPTIQ8K", 2}}, observer);
        std::vector<std::wstring> formats;
        for (const TImageFormatRow& row : ImageFormatRows()) {
            formats.push_back(row.text);
        }
        m_combo = BuildPaneCombo(r, L"dpCPTIDstImgExt", formats, observer);
    }
    // The combo is cast because the list needs one pointer type for its elements.
    for (CXFrame* f : {m_lwRegion.p, m_decLW.p, m_addLW.p, m_folderRegion.p, m_browse.p,
                       static_cast<CXFrame*>(m_combo.p)}) {
        complete = complete && f;
    }
    if (!complete) {
        // Half a pane whose handlers would miss their controls is worse than an empty frame.
        LogDebug(L"Frame page: the pane skin %s lacks a control", skin);
        frame->RemoveChild(root.p);
        return false;
    }
    // The buttons get their observer only now, when the pane is known to be complete.
    if (observer) {
        for (CXFrame* b : {m_decLW.p, m_addLW.p, m_browse.p}) {
            b->AddEventObserver(kButtonClick, observer);
        }
    }
    // Set last, as the sign that the pane is usable. The handlers use regions and the combo
    // without null checks and rely on it.
    m_root = r;
    return true;
}

// A null output, an exporter without a record or another kind of output gives a target that tests
// false.
CPVRExportPane::TTarget CPVRExportPane::TargetOf(const std::shared_ptr<CViewRectOutput>& output) {
    TTarget t;
    t.output = output;
    if ((t.pdf = dynamic_cast<CViewRectToPdfExporter*>(output.get())) && t.pdf->GetPdfParam()) {
        t.pdfParam = t.pdf->GetPdfParam().get();
        t.colorMode = &t.pdfParam->m_colorMode;
        t.background = &t.pdfParam->m_bkgColor;
        t.lineweight = &t.pdfParam->m_lineWeight;
    } else if ((t.image = dynamic_cast<CViewRectToImageExporter*>(output.get())) && t.image->GetImgParam()) {
        t.imgParam = t.image->GetImgParam().get();
        t.colorMode = &t.imgParam->m_colorMode;
        t.background = &t.imgParam->m_bkgColor;
        t.lineweight = &t.imgParam->m_lineWeight;
    }
    return t;
}

// Looked up again for each change, so a handler works on the exporter the manager has now. Without
// a host or manager the target is empty, and handlers then leave the records alone.
CPVRExportPane::TTarget CPVRExportPane::Target() const {
    std::shared_ptr<CViewRectManager> manager = m_host ? m_host->GetPaneManager() : nullptr;
    if (!manager) {
        return {};
    }
    if (!IsPdf()) {
        return TargetOf(manager->GetImageOutput());
    }
    // The PDF output is created before it is fetched; if that fails there is nothing to change.
    if (!manager->CreateOutput(vr_topdf)) {
        return {};
    }
    TTarget t = TargetOf(manager->GetOutput(vr_topdf));
    return t.pdf ? t : TTarget{};
}

// Copies one field from the target to the configuration and saves it. The target must already hold
// the new value. Paper and portrait need a PDF record, quality and extension a picture record,
// because those cases use the pointer unchecked.
void CPVRExportPane::Store(const TTarget& t, Field field) const {
    CPVConfigMgr* config = CPVConfigMgr::GetInstance();
    const bool pdf = t.pdfParam != nullptr;
    switch (field) {
        case Field::kColor:
            (pdf ? config->lineclrfortopdf : config->lineclrfortoimg) = *t.colorMode;
            break;
        case Field::kBackground:
            (pdf ? config->bkgclrfortopdf : config->bkgclrfortoimg) = int(*t.background);
            break;
        case Field::kLineweight:
            (pdf ? config->lineweightfortopdf : config->lineweightfortoimg) = float(*t.lineweight);
            break;
        case Field::kPaper:
            config->papersizetypefortopdf = t.pdfParam->m_paperSizeType;
            break;
        case Field::kPortrait:
            config->isportraitfortopdf = t.pdfParam->m_isPortrait;
            break;
        // Read back from the exporter, not from the pane, so the exporter has to be given the
        // folder first.
        case Field::kFolder:
            (pdf ? config->dstpathfortopdf : config->dstpathfortoimg) =
                pdf ? t.pdf->GetOutFolder() : t.image->GetOutFolder();
            break;
        case Field::kQuality:
            config->qualityfortoimg = t.imgParam->m_quality;
            break;
        case Field::kExtension:
            config->imgfileextfortoimg = t.imgParam->m_fileExt;
            break;
    }
    config->Save();
}

// Returns true when the event belonged to one of the pane's controls, even if it changed nothing,
// and false to leave it to others.
bool CPVRExportPane::OnEvent(int id, CXElement* sender, INT_PTR param) {
    if (!m_root || !sender) {
        return false;
    }
    int value = 0;
    if (id == kAsyncChangeEvent) {
        using Apply = void (CPVRExportPane::*)(int);
        // Pairs each radio group with the handler that takes its chosen value, so a new group
        // needs only a row here and its Bind call.
        const std::pair<CPVRRadioGroup*, Apply> groups[] = {
            {&m_background, &CPVRExportPane::OnBackground},
            {&m_lineColor, &CPVRExportPane::OnLineColor},
            {&m_lineweight, &CPVRExportPane::OnLineweightSwitch},
            {&m_folderOption, &CPVRExportPane::OnFolderOption},
            {&m_orientation, &CPVRExportPane::OnOrientation},
            {&m_files, &CPVRExportPane::OnFiles},
            {&m_quality, &CPVRExportPane::OnQuality},
        };
        for (const auto& [group, apply] : groups) {
            if (group->Owns(sender)) {
                // A toggle that yields no new choice ends here too: the group owns the sender, so
                // no other group is asked.
                if (group->OnToggled(sender, &value)) {
                    (this->*apply)(value);
                }
                return true;
            }
        }
        return false;
    }
    if (id == kButtonClick) {
        // Both sides are compared as CXElement pointers, the type in which the sender arrives.
        if (sender == static_cast<CXElement*>(m_decLW.p)) {
            StepLineweight(-1);
        } else if (sender == static_cast<CXElement*>(m_addLW.p)) {
            StepLineweight(1);
        } else if (sender == static_cast<CXElement*>(m_browse.p)) {
            OnBrowse();
        } else {
            return false;
        }
        return true;
    }
    if (m_lwValue.Owns(sender)) {
        switch (m_lwValue.OnEvent(id, sender, param)) {
            case CPVRValueBox::kCommitEnter:
            case CPVRValueBox::kCommitFocusLoss:
                CommitLineweightEdit();
                break;
            case CPVRValueBox::kTextChanged:
                OnLineweightTextChanged();
                break;
            default:
                break;
        }
        return true;
    }
    // The folder box only shows a folder: it is set through its options and the browser.
    if (m_folderBox.Owns(sender)) {
        return true;
    }
    if (id == kComboTextChanged && m_combo &&
        sender == static_cast<CXElement*>(static_cast<CXFrame*>(m_combo.p))) {
        OnComboPicked();
        return true;
    }
    return false;
}

void CPVRExportPane::OnBackground(int value) {
    const TTarget t = Target();
    // Picking the colour already held costs neither a new preview nor a save.
    if (!t || *t.background == ODCOLORREF(value)) {
        return;
    }
    *t.background = ODCOLORREF(value);
    t.Notify();
    Store(t, Field::kBackground);
}

void CPVRExportPane::OnLineColor(int value) {
    // Applied even when the record already held it.
    const TTarget t = Target();
    if (!t) {
        return;
    }
    *t.colorMode = value;
    t.Notify();
    Store(t, Field::kColor);
}

void CPVRExportPane::OnLineweightSwitch(int on) {
    const TTarget t = Target();
    if (!t) {
        return;
    }
    if (!on && *t.lineweight >= 0.1) {
        m_lwRegion->SetEnable(false);
        *t.lineweight = 0.0;
    } else if (on && *t.lineweight < 0.1) {
        m_lwRegion->SetEnable(true);
        *t.lineweight = 1.0;
    } else {
        // The record is already in the wanted state, so a factor such as 0.5 survives another
        // "on".
        return;
    }
    t.Notify();
    Store(t, Field::kLineweight);
    // After switching off, the disabled box shows 1.0, the factor that switching on would give.
    ShowLineweight(*t.lineweight);
}

// Moves the factor by one tenth up or down, as the sign says, for the two buttons beside the box.
void CPVRExportPane::StepLineweight(int tenths) {
    const TTarget t = Target();
    if (!t) {
        return;
    }
    const double value = Tenths(*t.lineweight);
    // Steps stay within 0.1 to 10.0. Going down from 0.1 is refused, since 0.0 would mean the
    // lineweight is off. The value is rounded first, so a stored 9.96 counts as 10.0 and goes no
    // higher.
    if (!((tenths > 0 && value < 10.0) || (tenths < 0 && value > 0.1))) {
        return;
    }
    *t.lineweight = Tenths(value + tenths * 0.1);
    t.Notify();
    Store(t, Field::kLineweight);
    ShowLineweight(*t.lineweight);
}

void CPVRExportPane::OnLineweightTextChanged() {
    const std::wstring text = m_lwValue.GetEditText();
    // An empty box is left alone so that the user can clear it and type anew; the commit turns it
    // into 1.0.
    if (text.empty()) {
        return;
    }
    // The edit always holds a number with one decimal: "25" becomes "25.0" at once.
    const std::wstring formatted = PaneFixedText(std::wcstod(text.c_str(), nullptr), 1);
    // Formatting "25.0" gives "25.0" again, so if setting the text below raises another change
    // event, that one ends here.
    if (formatted == text) {
        return;
    }
    // The caret stays where it was, so the next digit lands after the last one typed (not in front
    // of the new text, which would turn a typed 25 into 52).
    HWND native = m_lwValue.Edit() ? m_lwValue.Edit()->m_hWnd : nullptr;
    DWORD start = 0, end = 0;
    if (native) {
        ::SendMessageW(native, EM_GETSEL, WPARAM(&start), LPARAM(&end));
    }
    m_lwValue.SetEditText(formatted);
    if (native) {
        // The caret may lie past the end of the shorter text: after "1.234" becomes "1.2",
        // position 5 is cut to 3.
        const WPARAM at = std::min<WPARAM>(end, formatted.size());
        ::SendMessageW(native, EM_SETSEL, at, LPARAM(at));
    }
}

// Takes over the typed factor on Enter or when the focus leaves, after bringing it into 0.1 to
// 10.0. A typed 0 becomes 0.1, so typing cannot switch the lineweight off.
void CPVRExportPane::CommitLineweightEdit() {
    const std::wstring text = m_lwValue.GetEditText();
    double value = 1.0;
    if (text.empty()) {
        m_lwValue.SetEditText(L"1.0");
    } else {
        value = std::wcstod(text.c_str(), nullptr);
        // Written as a negation so that a NaN, which `wcstod` returns for the text "nan", ends up
        // at 10.0 too.
        if (!(value <= 10.0)) {
            value = 10.0;
            m_lwValue.SetEditText(L"10.0");
        } else if (value < 0.1) {
            value = 0.1;
            m_lwValue.SetEditText(L"0.1");
        }
    }
    value = Tenths(value);
    // The label is set before the exporter is looked up, so box and label agree even when there is
    // none.
    m_lwValue.SetLabelText(PaneFixedText(value, 1) + L"倍");
    // Applied even when unchanged.
    const TTarget t = Target();
    if (!t) {
        return;
    }
    *t.lineweight = value;
    t.Notify();
    Store(t, Field::kLineweight);
}

// Reached only through the PDF pane's radio group, where a true target always carries a PDF
// record.
void CPVRExportPane::OnOrientation(int portrait) {
    const TTarget t = Target();
    if (!t || t.pdfParam->m_isPortrait == portrait) {
        return;
    }
    t.pdfParam->m_isPortrait = portrait;
    t.Notify();
    Store(t, Field::kPortrait);
}

void CPVRExportPane::OnFiles(int merge) {
    // The pages stay the same either way: nothing to redraw.
    if (const TTarget t = Target()) {
        // The choice is handed to the exporter only; Store has no field for it.
        t.pdf->SetMergeToOneFile(merge);
    }
}

void CPVRExportPane::OnQuality(int quality) {
    // The pixel budget does not change the preview.
    if (const TTarget t = Target()) {
        t.imgParam->m_quality = quality;
        Store(t, Field::kQuality);
    }
}

// Finds the picked entry by its text. A text that matches no entry changes nothing.
void CPVRExportPane::OnComboPicked() {
    const std::wstring text = m_combo->GetText();
    const TTarget t = Target();
    if (!t) {
        return;
    }
    if (IsPdf()) {
        const auto& texts = PdfPaperTexts();
        for (std::size_t i = 0; i < texts.size(); ++i) {
            if (texts[i] == text) {
                // Applied even when unchanged.
                t.pdfParam->m_paperSizeType = int(i);
                t.Notify();
                Store(t, Field::kPaper);
                // A paper that follows the frame's size has no orientation.
                m_paperDirection->SetEnable(i != 1);
                return;
            }
        }
        return;
    }
    for (const TImageFormatRow& row : ImageFormatRows()) {
        if (text == row.text) {
            t.imgParam->m_fileExt = row.extension;
            // The format is saved without a new preview, as the quality is.
            Store(t, Field::kExtension);
            return;
        }
    }
}

// The exporter comes first because Store reads the folder back from it. The target must be a true
// one: without a PDF exporter the picture exporter is used unchecked.
void CPVRExportPane::SetOutFolder(const TTarget& t, const std::wstring& folder) {
    if (t.pdf) {
        t.pdf->SetOutFolder(folder);
    } else {
        t.image->SetOutFolder(folder);
    }
    Store(t, Field::kFolder);
}

// An empty folder in the exporter stands for "next to the drawing", so choosing the source option
// means clearing the folder.
void CPVRExportPane::OnFolderOption(int custom) {
    const TTarget t = Target();
    if (!custom) {
        // The box keeps showing the last custom folder, disabled.
        m_customFolder.clear();
        if (t) {
            SetOutFolder(t, m_customFolder);
        }
        m_folderRegion->SetEnable(false);
        return;
    }
    // The folder still shown in the box is tried first, which brings back the last custom folder
    // after a switch to the source option and back. If it no longer exists, the output's own
    // folder takes its place.
    m_customFolder = m_folderBox.GetLabelText();
    if (!IsExistingFolder(m_customFolder)) {
        m_customFolder = t ? t.output->GetOutputFolder(std::wstring()) : std::wstring();
        ShowFolder(m_customFolder);
    }
    if (t) {
        SetOutFolder(t, m_customFolder);
    }
    m_folderRegion->SetEnable(true);
}

void CPVRExportPane::OnBrowse() {
    std::wstring folder = BrowseForFolder(m_host ? m_host->GetPaneHostWindow() : nullptr, L"请选择输出目录");
    // No folder was picked, so the former one stays.
    if (folder.empty()) {
        return;
    }
    // The folder is kept with a closing separator: "D:\out" becomes "D:\out\", while "D:\" stays
    // as it is.
    if (folder.back() != L'\\' && folder.back() != L'/') {
        folder += L'\\';
    }
    m_customFolder = folder;
    if (const TTarget t = Target()) {
        SetOutFolder(t, m_customFolder);
    }
    ShowFolder(m_customFolder);
}

// Shows 1.0 for a record that is off. Only the display is adjusted, the record keeps its 0.0.
void CPVRExportPane::ShowLineweight(double value) {
    if (value < 0.1) {
        value = 1.0;
    }
    m_lwValue.Show(PaneFixedText(value, 1));
    m_lwValue.SetLabelText(PaneFixedText(value, 1) + L"倍");
}

void CPVRExportPane::ShowFolder(const std::wstring& folder) {
    m_folderBox.Show(folder);
    // A long folder does not fit the box: the whole of it shows on hover.
    if (m_folderBox.Frame()) {
        m_folderBox.Frame()->SetToolTip(folder);
    }
}

// Repairs before it shows. A value without a radio button, such as a grey background or colour
// mode 7, is replaced in the record, the preview is made again and the new value is saved.
// Controls and record therefore agree afterwards.
void CPVRExportPane::FillShared(const TTarget& t) {
    // Background: the PDF page defaults to white, the picture to black.
    if (*t.background != kWhite && *t.background != kBlack) {
        *t.background = IsPdf() ? kWhite : kBlack;
        t.Notify();
        Store(t, Field::kBackground);
    }
    m_background.Show(int(*t.background));

    if (*t.colorMode < 0 || *t.colorMode > 2) {
        *t.colorMode = 0;
        t.Notify();
        Store(t, Field::kColor);
    }
    m_lineColor.Show(*t.colorMode);

    // The same limit of 0.1 as in OnLineweightSwitch decides between on and off.
    const bool on = *t.lineweight >= 0.1;
    m_lineweight.Show(on ? 1 : 0);
    m_lwRegion->SetEnable(on);
    ShowLineweight(*t.lineweight);
}

void CPVRExportPane::FillFolder(const TTarget& t) {
    m_customFolder = t.pdf ? t.pdf->GetOutFolder() : t.image->GetOutFolder();
    if (!m_customFolder.empty() && !IsExistingFolder(m_customFolder)) {
        // A folder deleted since it was chosen: the files go next to the drawing again.
        m_customFolder.clear();
        SetOutFolder(t, m_customFolder);
    }
    // Evaluated after the check above, so a folder that has vanished shows as the source option.
    const bool custom = !m_customFolder.empty();
    m_folderOption.Show(custom ? 1 : 0);
    ShowFolder(custom ? m_customFolder : t.output->GetOutputFolder(std::wstring()));
    m_folderRegion->SetEnable(custom);
}

// Shows the given output's record. An output of the other kind, or one without a record, is
// ignored and the controls keep what they show.
void CPVRExportPane::Fill(const std::shared_ptr<CViewRectOutput>& output) {
    const TTarget t = TargetOf(output);
    if (!m_root || !t || (IsPdf() != (t.pdf != nullptr))) {
        return;
    }
    FillShared(t);
    if (IsPdf()) {
        TCad2PdfExportParam& p = *t.pdfParam;
        const auto& papers = PdfPaperTexts();
        // The paper type is used as an index into the texts below, so it has to be brought into
        // range first.
        if (p.m_paperSizeType < 0 || p.m_paperSizeType >= int(papers.size())) {
            p.m_paperSizeType = 0;
            t.Notify();
            Store(t, Field::kPaper);
        }
        m_combo->SetText(papers[std::size_t(p.m_paperSizeType)]);
        m_orientation.Show(p.m_isPortrait ? 1 : 0);
        m_paperDirection->SetEnable(p.m_paperSizeType != 1);
        m_files.Show(t.pdf->GetMergeToOneFile() ? 1 : 0);
    } else {
        TCad2ImgExportParam& p = *t.imgParam;
        if (p.m_quality < 0 || p.m_quality > 2) {
            p.m_quality = 0;
            // Quality has no part in the preview, so the repair is saved without a redraw.
            Store(t, Field::kQuality);
        }
        m_quality.Show(p.m_quality);
        const TImageFormatRow* shown = nullptr;
        for (const TImageFormatRow& row : ImageFormatRows()) {
            // Upper and lower case are equal here: a stored "PNG" finds the row "png". The pointer
            // kept to the row is used after the loop, so the table must outlast it.
            if (_wcsicmp(p.m_fileExt.c_str(), row.extension) == 0) {
                shown = &row;
                break;
            }
        }
        // An unknown extension falls back to the first row, so the table must not be empty.
        if (!shown) {
            shown = &ImageFormatRows().front();
            p.m_fileExt = shown->extension;
            Store(t, Field::kExtension);
        }
        m_combo->SetText(shown->text);
    }
    FillFolder(t);
}
