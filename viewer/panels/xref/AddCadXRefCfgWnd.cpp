/*
 * Runs the modal window that collects the settings for attaching a drawing as an external
 * reference. Show asks for a file, creates the window, runs it and, after OK, turns the fields
 * into a parameter record. Choosing a file marks it as unchecked and starts a delayed check that
 * reads the drawing, notes its units and shows its preview; OK attaches only a file that has
 * passed. Tick boxes take their state from the program's configuration and write it back as they
 * change. The delayed check holds only a plain pointer, so it first compares that pointer with the
 * live window.
 */
#include "viewer/panels/xref/AddCadXRefCfgWnd.h"

#include <cmath>

#include "app/DebugLog.h"
#include "app/PVConfigMgr.h"
#include "app/QZGpBitmap.h"
#include "app/QZImageData.h"
#include "app/windows/NormalMsgBox.h"
#include "app/windows/WindowShadow.h"
#include "controls/CstmComboBoxBase.h"
#include "kit/gi/GiRasterServices.h"
#include "kit/runtime/OdError.h"
#include "kit/runtime/RxModule.h"
#include "kithost/QZAuditInfo.h"
#include "kithost/QZDbHostAppServices.h"
#include "kithost/RenderToImage.h"
#include "platform/win/WinUser.h"
#include "ui/controls/XButton.h"
#include "ui/core/DpiScale.h"
#include "ui/services/UITask.h"
#include "viewer/panels/xref/XRefHelpers.h"

namespace {

// The window most recently constructed, or null; the pointer owns nothing. Delayed work compares
// against it to learn whether its window still exists.
CAddCadXRefCfgWnd*& LiveWindow() {
    static CAddCadXRefCfgWnd* live = nullptr;
    return live;
}

constexpr COLORREF kFieldText = RGB(61, 67, 77);
// These texts are both shown and tested: SavedPath compares the combo's text with kRelative, so
// the list entry and the test must go on using the same constant.
constexpr const wchar_t* kRelative = L"相对路径";
constexpr const wchar_t* kFull = L"完整路径";
constexpr const wchar_t* kShowDetails = L"显示细节";
constexpr const wchar_t* kHideDetails = L"隐藏细节";

// A control the skin lacked is null and matches no sender. The cast makes both sides pointers to
// the same base class before they are compared.
bool Is(CXElement* sender, CXFrame* frame) {
    return frame && sender == static_cast<CXElement*>(frame);
}

// A field's value: its number, or its minimum (0 without one) when it was emptied.
double ValueOf(const CQZEditEx* field) {
    if (!field) {
        return 0.0;
    }
    // A field limited to 0.01 and above therefore yields 0.01 when emptied, and a position field,
    // which has no limits, yields 0.
    if (field->RealValue) {
        return *field->RealValue;
    }
    return field->RealMin ? *field->RealMin : 0.0;
}

// A drawing's stored preview as a kit raster: PNG or BMP bytes as they are, a bare bitmap (the header
// of a device-independent bitmap first) with a file header put in front.
OdGiRasterImagePtr DecodePreview(const OdBinaryData& bytes) {
    // Gives null when the raster module cannot be loaded, when there are no bytes or when neither
    // attempt at reading them succeeds, so callers must test the result.
    OdRxRasterServicesPtr raster =
        OdRxRasterServices::cast(odrxDynamicLinker()->loadModule(kOdRasterServicesModuleName, true).get());
    if (!raster || bytes.isEmpty()) {
        return OdGiRasterImagePtr();
    }
    OdGiRasterImagePtr image = raster->loadRasterImage(bytes.data(), bytes.size());
    // The bytes are first tried as they are. Only if that fails, and they begin with a 40-byte
    // bitmap header, is a file header added. The length test also keeps the header reads below
    // within the data.
    if (!image && bytes.size() > 40 && bytes[0] == 40 && bytes[1] == 0) {
        std::vector<std::uint8_t> file(14, 0);
        const std::uint32_t total = std::uint32_t(bytes.size() + 14);
        // The fields are put together byte by byte, low byte first, as the bitmap format stores
        // them; this does not depend on the buffer's alignment.
        const std::uint16_t bits = std::uint16_t(bytes[14] | (bytes[15] << 8));
        std::uint32_t colours = std::uint32_t(bytes[32] | (bytes[33] << 8) | (bytes[34] << 16) | (bytes[35] << 24));
        // A colour count of 0 means a full palette at 8 bits or fewer: 8 bits give 256 entries, so
        // the pixels start at 14 + 40 + 256 * 4 = 1078. A 24-bit image without a palette starts at
        // 54.
        if (colours == 0 && bits <= 8) {
            colours = 1u << bits;
        }
        const std::uint32_t offset = 14 + 40 + colours * 4;
        file[0] = 'B';
        file[1] = 'M';
        // Writes the file size at bytes 2 to 5 and the pixel offset at bytes 10 to 13, low byte
        // first. The bytes between them stay zero, as the format reserves them.
        for (int i = 0; i < 4; ++i) {
            file[2 + i] = std::uint8_t(total >> (8 * i));
            file[10 + i] = std::uint8_t(offset >> (8 * i));
        }
        file.insert(file.end(), bytes.begin(), bytes.end());
        image = raster->loadRasterImage(file.data(), file.size());
    }
    return image;
}

}  // namespace

CAddCadXRefCfgWnd::CAddCadXRefCfgWnd() : CShellBox(L"\\Viewer\\docframe\\addxrefcfgwnd.xml", "AddXRefCfgWnd") {
    const TDpiScale* scale = GetDpiScale();
    // A starting size only; RunModal replaces it with the size stored from the skin.
    m_natural = SIZE{scale->ScaleValue(568), scale->ScaleValue(446)};
    LiveWindow() = this;
}

CAddCadXRefCfgWnd::~CAddCadXRefCfgWnd() {
    // A newer window may have taken the slot in the meantime, and its entry must stay.
    if (LiveWindow() == this) {
        LiveWindow() = nullptr;
    }
}

// The pointer handed out is the CXElement side of the window, so a caller has to take it as that
// type.
HRESULT STDMETHODCALLTYPE CAddCadXRefCfgWnd::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_CAddCadXRefCfgWnd) {
        *object = static_cast<CXElement*>(this);
        AddRef();
        return S_OK;
    }
    return CShellBox::QueryInterface(iid, object);
}

CXElement* CAddCadXRefCfgWnd::CreateInstance() {
    return static_cast<CXElement*>(new CAddCadXRefCfgWnd());
}

CAddCadXRefCfgWnd* CAddCadXRefCfgWnd::Current() {
    return LiveWindow();
}

// Finds a field by the name of the skin panel that holds it. Null means either an unknown name or
// a panel the skin lacks. The window keeps ownership, so the pointer is good only as long as the
// window is.
CQZEditEx* CAddCadXRefCfgWnd::Field(const wchar_t* panelName) const {
    const std::wstring name(panelName);
    const struct {
        const wchar_t* panel;
        CQZEditEx* field;
    } fields[] = {{L"dpScaleX", m_scaleX.p},       {L"dpScaleY", m_scaleY.p},       {L"dpScaleZ", m_scaleZ.p},
                  {L"dpPositionX", m_positionX.p}, {L"dpPositionY", m_positionY.p}, {L"dpPositionZ", m_positionZ.p},
                  {L"dpDegree", m_degree.p},       {L"dpBlockUnit", m_blockUnit.p}, {L"dpBlockScale", m_blockScale.p}};
    for (const auto& f : fields) {
        if (name == f.panel) {
            return f.field;
        }
    }
    return nullptr;
}

// Like Field, but by the tick box's own name, with null for an unknown name or a box the skin
// lacks.
CXCheckBox* CAddCadXRefCfgWnd::Check(const wchar_t* name) const {
    const std::wstring n(name);
    if (n == L"ckAttachment") return m_ckAttachment.p;
    if (n == L"ckOverlay") return m_ckOverlay.p;
    if (n == L"ckSameScale") return m_ckSameScale.p;
    if (n == L"ckSetPositionOnView") return m_ckSetPositionOnView.p;
    if (n == L"ckSetRotationOnView") return m_ckSetRotationOnView.p;
    return nullptr;
}

// Puts an edit field into a named panel, or returns null when the skin has no such panel. The
// limits and the value count for real fields only; a text field gets its content from the caller
// afterwards.
XPtr<CQZEditEx> CAddCadXRefCfgWnd::MakeField(const wchar_t* panel, int kind, double value,
                                             std::shared_ptr<double> minimum, std::shared_ptr<double> maximum,
                                             int decimals) {
    XPtr<CXFrame> host = FindControl(panel);
    if (!host) {
        return nullptr;
    }
    XPtr<CQZEditEx> field(new CQZEditEx());
    field->SetDockType(kDockFill);
    field->NormalBkgnd = FrameCellPicture(0).p;
    field->HotBkgnd = FrameCellPicture(1).p;
    field->EditingBkgnd = FrameCellPicture(2).p;
    field->TextColor = kFieldText;
    field->FontHeight = -12;
    field->SetPadding(RECT{8, 0, 0, 0});
    field->EnterEndsEditing = 1;
    field->Decimals = decimals;
    if (kind == CQZEditEx::kReal) {
        // The limits are in place before the field is created and given its value, so the first
        // value already meets them.
        field->SetRealRange(std::move(minimum), std::move(maximum));
    }
    field->Create(host.p, kind);
    field->SetCursorType(3);
    if (kind == CQZEditEx::kReal) {
        field->SetRealValue(value);
    }
    return field;
}

// The combo becomes a child of the skin's panel and fills it. It starts out empty; the caller adds
// the entries.
XPtr<CXComboBox> CAddCadXRefCfgWnd::MakeCombo(const wchar_t* panel) {
    XPtr<CXFrame> host = FindControl(panel);
    if (!host) {
        return nullptr;
    }
    XPtr<CXComboBox> box(new CXComboBox());
    box->SetDockType(kDockFill);
    ApplyComboBoxLook(box.p);
    host->AddChild(static_cast<CXFrame*>(box.p));
    return box;
}

// Fills the window's control slots once the skin has been read. An element the skin lacks leaves
// its slot null, which is why the other methods test each control before use.
void CAddCadXRefCfgWnd::OnSkinLoaded() {
    const struct {
        XPtr<CXFrame>* slot;
        const wchar_t* name;
        bool click;
    } bindings[] = {
        {&m_btnClose, L"BtnClose", true},          {&m_btnOK, L"btnOK", true},
        {&m_btnCancel, L"btnCancel", true},        {&m_btnShowPathInfo, L"btnShowPathInfo", true},
        {&m_btnOpenFileDlg, L"btnOpenFileDlg", true}, {&m_dpPreview, L"dpPreview", false},
        {&m_dpCadImage, L"dpCadImage", false},     {&m_stOpenDbHint, L"stOpenDbHint", false},
        {&m_dpPathInfo, L"dpPathInfo", false},     {&m_stRealPath, L"stRealPath", false},
        {&m_stSavedPath, L"stSavedPath", false},
    };
    for (const auto& b : bindings) {
        *b.slot = FindControl(b.name);
        // Only the buttons are observed; the panels and labels in the same table are merely looked
        // up.
        if (b.click && *b.slot) {
            Observe(b.slot->p, kButtonClick);
        }
    }
    const struct {
        XPtr<CXCheckBox>* slot;
        const wchar_t* name;
    } checks[] = {{&m_ckAttachment, L"ckAttachment"},
                  {&m_ckOverlay, L"ckOverlay"},
                  {&m_ckSameScale, L"ckSameScale"},
                  {&m_ckSetPositionOnView, L"ckSetPositionOnView"},
                  {&m_ckSetRotationOnView, L"ckSetRotationOnView"}};
    for (const auto& c : checks) {
        *c.slot = FindControlAs<CXCheckBox>(c.name);
        if (*c.slot) {
            // OnBoxEvent recognises the tick boxes by this same event number, so the two have to
            // change together.
            Observe(c.slot->p, 400);
        }
    }
    m_nameBox = MakeCombo(L"dpXRefName");
    m_pathType = MakeCombo(L"dpPathType");
    if (m_pathType) {
        m_pathType->AddString(kRelative);
        m_pathType->AddString(kFull);
        // The starting choice is set before the combo is observed, so it does not set off
        // UpdatePathInfo while the window is still being built.
        m_pathType->SetText(kRelative);
        Observe(m_pathType.p, kComboTextChanged);
    }
    // Makes a separate shared number for each call, so no two fields share a limit.
    auto range = [](double v) { return std::make_shared<double>(v); };
    m_scaleX = MakeField(L"dpScaleX", CQZEditEx::kReal, 1.0, range(0.01), range(100000.0), 2);
    m_scaleY = MakeField(L"dpScaleY", CQZEditEx::kReal, 1.0, range(0.01), range(100000.0), 2);
    m_scaleZ = MakeField(L"dpScaleZ", CQZEditEx::kReal, 1.0, range(0.01), range(100000.0), 2);
    // Only the X field is observed, because Y and Z follow it when the scales are tied. Text
    // changes serve the copying during typing, commits the final value.
    if (m_scaleX) {
        Observe(m_scaleX.p, kEditExTextChanged);
        Observe(m_scaleX.p, kEditExCommit);
    }
    m_positionX = MakeField(L"dpPositionX", CQZEditEx::kReal, 0.0, nullptr, nullptr, 4);
    m_positionY = MakeField(L"dpPositionY", CQZEditEx::kReal, 0.0, nullptr, nullptr, 4);
    m_positionZ = MakeField(L"dpPositionZ", CQZEditEx::kReal, 0.0, nullptr, nullptr, 4);
    m_degree = MakeField(L"dpDegree", CQZEditEx::kReal, 0.0, range(0.0), range(360.0), 2);
    m_blockUnit = MakeField(L"dpBlockUnit", CQZEditEx::kText, 0.0, nullptr, nullptr, -1);
    if (m_blockUnit) {
        m_blockUnit->SetStringValue(L"无单位");
        // The unit is shown for information: ValidateDrawing replaces this starting text with the
        // unit of the chosen drawing, and the user cannot edit it.
        m_blockUnit->SetEnable(false);
    }
    m_blockScale = MakeField(L"dpBlockScale", CQZEditEx::kReal, 1.0, nullptr, nullptr, 4);
    if (m_blockScale) {
        m_blockScale->SetEnable(false);
    }
    if (m_dpPathInfo) {
        m_dpPathInfo->SetVisible(false);
    }
}

void CAddCadXRefCfgWnd::SetCheck(CXCheckBox* box, bool on) {
    if (box) {
        box->CheckValue = on ? kChecked : kUnchecked;
        box->ApplyStateImages();
    }
}

bool CAddCadXRefCfgWnd::IsChecked(CXCheckBox* box) const {
    return box && box->CheckValue == kChecked;
}

// Returns null when there is no view, no file was picked, the skin did not load or the window
// ended with anything but OK. The file is asked for first, so a cancelled choice creates no window
// at all.
std::shared_ptr<TQZAddCadXRefParam> CAddCadXRefCfgWnd::Show(HWND owner, ICadViewWndBase* view) {
    if (!view) {
        return nullptr;
    }
    const std::wstring path = view->BrowseCadFiles();
    if (path.empty()) {
        return nullptr;
    }
    XPtr<CAddCadXRefCfgWnd> wnd(new CAddCadXRefCfgWnd());
    ApplyWindowShadow(wnd.p);
    wnd->RoundRegionEnabled = FALSE;
    RECT r{0, 0, 568, 446};
    wnd->Create(owner, &r, L"", WS_POPUP);
    // A native window can exist without its skin. It is then destroyed here rather than shown
    // empty.
    if (!wnd->m_hWnd || !wnd->HasSkin()) {
        LogDebugLine(L"attach reference window: skin not loaded, not shown");
        if (wnd->m_hWnd) {
            ::DestroyWindow(wnd->m_hWnd);
        }
        return nullptr;
    }
    if (wnd->RunModal(owner, view, path) != kModalOk) {
        return nullptr;
    }
    // The record is made after the modal loop has ended. The fields can still be read, because wnd
    // keeps the window object and its controls alive.
    return wnd->MakeAttachParam();
}

// Brings every control to its starting state before the window is shown. The owner and view are
// stored first, since SetDrawingFile needs the view to work out the saved path.
int CAddCadXRefCfgWnd::RunModal(HWND owner, ICadViewWndBase* view, const std::wstring& path) {
    m_owner = owner;
    m_view = view;
    const RECT skin = StoredRect();
    // The collapsed size, which ToggleDetails takes as its base each time the details open or
    // close.
    m_natural = SIZE{skin.right - skin.left, skin.bottom - skin.top};
    CPVConfigMgr* config = CPVConfigMgr::GetInstance();
    // A configuration value other than 1 ticks the overlay box, so exactly one of the pair starts
    // ticked.
    SetCheck(m_ckAttachment.p, config->isattachmentxref == 1);
    SetCheck(m_ckOverlay.p, config->isattachmentxref != 1);
    SetCheck(m_ckSameScale.p, config->issamescalexref == 1);
    for (CQZEditEx* scale : {m_scaleX.p, m_scaleY.p, m_scaleZ.p}) {
        if (scale) {
            scale->SetRealValue(1.0);
        }
    }
    // Runs after the three scales are set to 1, so tied fields copy that 1 from X. Like the two
    // similar calls below, it also saves the setting it has just read.
    ApplySameScale();
    SetCheck(m_ckSetPositionOnView.p, config->issetposonviewxref == 1);
    for (CQZEditEx* position : {m_positionX.p, m_positionY.p, m_positionZ.p}) {
        if (position) {
            position->SetRealValue(0.0);
        }
    }
    ApplyPositionOnView();
    SetCheck(m_ckSetRotationOnView.p, config->issetrotonviewxref == 1);
    if (m_degree) {
        m_degree->SetRealValue(0.0);
    }
    ApplyRotationOnView();
    OdDbDatabasePtr host = view ? view->GetDatabase() : OdDbDatabasePtr();
    // Without a host drawing the factor is 1. MakeAttachParam divides by this number when the two
    // drawings' factors differ.
    m_hostUnitFactor = host ? XRefUnitFactor(int(host->getINSUNITS())) : 1.0;
    SetDrawingFile(path);
    LayOutAndRepaint();
    PlaceOverOwner();
    return DoModal(BoxOwner(owner), TRUE, SW_SHOW);
}

// Switches the window to another drawing, both on opening and after a new choice. All that was
// known of the earlier file is reset here, and the check of the new one is started.
void CAddCadXRefCfgWnd::SetDrawingFile(const std::wstring& path) {
    m_file = path;
    const std::wstring name = XRefNameFromPath(path);
    if (m_nameBox) {
        // Emptied first, so the box offers just the name of the current file and not those chosen
        // before it.
        m_nameBox->ResetContent();
        m_nameBox->AddString(name);
        m_nameBox->SetText(name);
    }
    // Needs m_file and the path type to be current, as the saved path is worked out from both.
    UpdatePathInfo();
    // Until the new check sets this to 1 again, OK refuses the drawing. A file that passed earlier
    // does not vouch for the next one.
    m_validated = 0;
    if (m_dpCadImage) {
        m_dpCadImage->SetVisible(false);
        // The background comes from m_preview, so the panel lets go of it before the bitmap is
        // released further down.
        m_dpCadImage->SetBackground(nullptr);
    }
    if (m_stOpenDbHint) {
        m_stOpenDbHint->SetVisible(true);
    }
    if (m_dpPreview) {
        m_dpPreview->Relayout();
        m_dpPreview->Invalidate();
    }
    m_preview.reset();
    auto shared = std::make_shared<std::wstring>(path);
    CAddCadXRefCfgWnd* self = this;
    // Putting the check off lets this call return, so reading a large drawing does not hold up the
    // changes made above. The path travels with the callback as its own copy.
    SetUITimeout(1, [self, shared] {
        // The window may have closed before the timeout. Its pointer is only compared here, and
        // used once it is known to be the live one.
        if (LiveWindow() == self) {
            self->ValidateDrawing(shared);
        }
    });
}

// Without a path type combo the full path is used. A view that is missing gives an empty host
// path.
std::wstring CAddCadXRefCfgWnd::SavedPath() const {
    const bool relative = m_pathType && m_pathType->GetText() == kRelative;
    return StoredXRefPath(m_view ? m_view->GetFilePath() : std::wstring(), m_file, relative);
}

// MakeAttachParam reads the saved path back from this label, so it must be refreshed whenever the
// file or the path type changes, even while the details are hidden.
void CAddCadXRefCfgWnd::UpdatePathInfo() {
    if (auto* real = dynamic_cast<CXStatic*>(m_stRealPath.p)) {
        real->SetText(m_file);
        SizeToContent(real);
    }
    if (auto* saved = dynamic_cast<CXStatic*>(m_stSavedPath.p)) {
        saved->SetText(SavedPath());
        SizeToContent(saved);
    }
    if (m_dpPathInfo) {
        m_dpPathInfo->Relayout();
        m_dpPathInfo->Invalidate();
    }
}

// Reads the drawing to learn whether it can be attached, then takes its units and preview from it.
// A failed read leaves m_validated at 0; an exception from the audit is logged and the check goes
// on.
void CAddCadXRefCfgWnd::ValidateDrawing(std::shared_ptr<std::wstring> path) {
    if (LiveWindow() != this || !path) {
        return;
    }
    OdDbDatabasePtr db;
    std::shared_ptr<CQZAuditInfo> audit = CreateAuditInfo();
    // The audit looks for errors without repairing them.
    audit->setFixErrors(false);
    try {
        OdSmartPtr<CQZDbHostAppServices> services = CQZDbHostAppServices::CreateObject();
        db = services->readFile(OdString(path->c_str()));
    } catch (const OdError& error) {
        LogDebugLine(L"Open file fail:%s", error.description().c_str());
    } catch (...) {
        LogDebugLine(L"Open file fail: Unknown exception is caught...");
    }
    if (db) {
        try {
            db->auditDatabase(audit.get());
        } catch (const OdError& error) {
            LogDebugLine(L"Open file fail:%s", error.description().c_str());
        } catch (...) {
            LogDebugLine(L"Open file fail: Unknown exception is caught...");
        }
    }
    // Tested again after the reading and before any member is touched, because the window may have
    // gone in the meantime.
    if (LiveWindow() != this) {
        return;
    }
    const std::wstring name = m_nameBox ? m_nameBox->GetText() : XRefNameFromPath(*path);
    if (!db) {
        CStringW text;
        text.Format(L"[%s]图纸打开失败，图纸可能已损坏或格式不支持，请更换图纸。", name.c_str());
        ShowNormalMsgBox(m_hWnd, L"打开图纸失败", text, 0);
        return;
    }
    const int units = int(db->getINSUNITS());
    // Kept for MakeAttachParam, which weighs it against the host drawing's factor.
    m_refUnitFactor = XRefUnitFactor(units);
    if (m_blockUnit && m_blockUnit->TextValue != XRefUnitName(units)) {
        m_blockUnit->SetStringValue(XRefUnitName(units));
    }
    // Set before the preview is looked at: a drawing without a usable thumbnail can still be
    // attached.
    m_validated = 1;
    std::shared_ptr<CQZImageData> image;
    if (OdGiRasterImagePtr raster = DecodePreview(db->thumbnailBitmap())) {
        image = std::make_shared<CQZImageData>();
        AssignImageData(*image, raster, 0);
    }
    if (m_stOpenDbHint) {
        m_stOpenDbHint->SetVisible(false);
    }
    if (image && m_dpCadImage && m_dpPreview && image->Width() > 0) {
        // Kept in a member, because the panel's background uses an element of this bitmap for as
        // long as it is shown.
        m_preview = std::make_shared<CQZGpBitmap>(image);
        m_dpCadImage->SetVisible(true);
        // Centres the image: 180 wide in a panel of 200 starts at 10. A wider image, 256 in the
        // same panel, starts at -28 and reaches past both sides equally.
        const int left = (m_dpPreview->GetWidth() - image->Width()) / 2;
        const int top = (m_dpPreview->GetHeight() - image->Height()) / 2;
        m_dpCadImage->SetRect(RECT{left, top, left + image->Width(), top + image->Height()}, false);
        m_dpCadImage->SetBackground(m_preview->GetElement());
    }
    if (m_dpPreview) {
        m_dpPreview->Relayout();
        m_dpPreview->Invalidate();
    }
}

// Opens or closes the path details and fits the window's height to them. The top left corner stays
// where it is, so the window grows and shrinks at its lower edge.
void CAddCadXRefCfgWnd::ToggleDetails() {
    auto* button = dynamic_cast<CXButton*>(m_btnShowPathInfo.p);
    m_detailsShown = !m_detailsShown;
    if (button) {
        button->SetTextAll(m_detailsShown ? kHideDetails : kShowDetails);
    }
    // Starts from the collapsed height each time, so repeated toggling does not add up. A base of
    // 446 with a panel of 80 and margins of 5 and 5 gives 536.
    int height = m_natural.cy;
    if (m_dpPathInfo) {
        m_dpPathInfo->SetVisible(m_detailsShown);
        if (m_detailsShown) {
            // The panel is laid out before its height is read, since its labels may have changed
            // while it was hidden.
            m_dpPathInfo->Relayout();
            const RECT margin = m_dpPathInfo->GetMargin();
            height += m_dpPathInfo->GetHeight() + margin.top + margin.bottom;
        }
    }
    RECT own{};
    ::GetWindowRect(m_hWnd, &own);
    ::MoveWindow(m_hWnd, own.left, own.top, m_natural.cx, height, TRUE);
    LayOutAndRepaint();
}

// Ties Y and Z to X, or frees them. Tied fields take X's value at once and are disabled; freed
// ones keep the number they last had as a starting point for editing. The choice is saved straight
// away, not on OK.
void CAddCadXRefCfgWnd::ApplySameScale() {
    const bool same = IsChecked(m_ckSameScale.p);
    for (CQZEditEx* other : {m_scaleY.p, m_scaleZ.p}) {
        if (!other) {
            continue;
        }
        if (same && m_scaleX) {
            other->SetRealValue(ValueOf(m_scaleX.p));
        }
        other->SetEnable(!same);
    }
    CPVConfigMgr* config = CPVConfigMgr::GetInstance();
    config->issamescalexref = same ? 1 : 0;
    config->Save();
}

// With the point to be set on the view, the three fields return to 0 and are locked, so no typed
// position stays visible that MakeAttachParam would leave out.
void CAddCadXRefCfgWnd::ApplyPositionOnView() {
    const bool onView = IsChecked(m_ckSetPositionOnView.p);
    for (CQZEditEx* field : {m_positionX.p, m_positionY.p, m_positionZ.p}) {
        if (field) {
            if (onView) {
                field->SetRealValue(0.0);
            }
            field->SetEnable(!onView);
        }
    }
    CPVConfigMgr* config = CPVConfigMgr::GetInstance();
    config->issetposonviewxref = onView ? 1 : 0;
    config->Save();
}

// The same rule as for the position, applied to the angle: 0 and locked while it is to be set on
// the view.
void CAddCadXRefCfgWnd::ApplyRotationOnView() {
    const bool onView = IsChecked(m_ckSetRotationOnView.p);
    if (m_degree) {
        if (onView) {
            m_degree->SetRealValue(0.0);
        }
        m_degree->SetEnable(!onView);
    }
    CPVConfigMgr* config = CPVConfigMgr::GetInstance();
    config->issetrotonviewxref = onView ? 1 : 0;
    config->Save();
}

// Ends the window in either case. If the drawing has not passed, because its check failed or has
// not finished yet, the user is told and the result is a cancel, so Show returns null.
void CAddCadXRefCfgWnd::OnOK() {
    if (m_validated) {
        Finish(kModalOk);
        return;
    }
    const std::wstring name = m_nameBox ? m_nameBox->GetText() : std::wstring();
    CStringW text;
    text.Format(L"[%s]图纸打开失败，无法验证图纸的正确性，已自动取消附着外部参照。", name.c_str());
    ShowNormalMsgBox(m_hWnd, L"图纸未验证通过", text, 0);
    Finish(kModalCancel);
}

// Sorts events first by number and then by sender. The last branch is reached only by other events
// of the X scale field, and only while the scales are tied.
UINT CAddCadXRefCfgWnd::OnBoxEvent(int id, CXElement* sender, INT_PTR) {
    CPVConfigMgr* config = CPVConfigMgr::GetInstance();
    if (id == kButtonClick) {
        if (Is(sender, m_btnClose.p) || Is(sender, m_btnCancel.p)) {
            Finish(kModalCancel);
        } else if (Is(sender, m_btnOK.p)) {
            OnOK();
        } else if (Is(sender, m_btnShowPathInfo.p)) {
            ToggleDetails();
        } else if (Is(sender, m_btnOpenFileDlg.p) && m_view) {
            const std::wstring file = m_view->BrowseCadFiles();
            // A cancelled choice leaves the present drawing and its check result as they were.
            if (!file.empty()) {
                SetDrawingFile(file);
            }
        }
    } else if (id == 400) {
        if (Is(sender, m_ckAttachment.p) || Is(sender, m_ckOverlay.p)) {
            // A radio pair whose ticked member cannot be cleared.
            CXCheckBox* clicked = Is(sender, m_ckAttachment.p) ? m_ckAttachment.p : m_ckOverlay.p;
            CXCheckBox* other = clicked == m_ckAttachment.p ? m_ckOverlay.p : m_ckAttachment.p;
            // The box has already changed its own state when this event arrives. One found
            // unticked was the chosen member being clicked again, so it is ticked once more and
            // the configuration stays as it is.
            if (!IsChecked(clicked)) {
                SetCheck(clicked, true);
            } else {
                SetCheck(other, false);
                config->isattachmentxref = clicked == m_ckAttachment.p ? 1 : 0;
                config->Save();
            }
        } else if (Is(sender, m_ckSameScale.p)) {
            ApplySameScale();
        } else if (Is(sender, m_ckSetPositionOnView.p)) {
            ApplyPositionOnView();
        } else if (Is(sender, m_ckSetRotationOnView.p)) {
            ApplyRotationOnView();
        }
    } else if (id == kComboTextChanged && Is(sender, m_pathType.p)) {
        // The path type alters the path to be stored, not the drawing, so no new check is needed.
        UpdatePathInfo();
    } else if (Is(sender, m_scaleX.p) && IsChecked(m_ckSameScale.p)) {
        if (id == kEditExTextChanged) {
            for (CQZEditEx* other : {m_scaleY.p, m_scaleZ.p}) {
                if (other) {
                    // While the user types, the raw text is copied, so an unfinished entry such as
                    // "2." looks the same in all three fields.
                    other->SetValueText(m_scaleX->ShownEditText);
                }
            }
        } else if (id == kEditExCommit) {
            for (CQZEditEx* other : {m_scaleY.p, m_scaleZ.p}) {
                if (other) {
                    // On commit the number is copied instead of the text; an emptied X field
                    // passes on its minimum, 0.01.
                    other->SetRealValue(ValueOf(m_scaleX.p));
                }
            }
        }
    }
    return 0;
}

// Turns the controls into the record that Show returns. Tied scales are taken from X alone,
// whatever the Y and Z fields hold.
std::shared_ptr<TQZAddCadXRefParam> CAddCadXRefCfgWnd::MakeAttachParam() {
    auto record = std::make_shared<TQZAddCadXRefParam>();
    double x = ValueOf(m_scaleX.p);
    double y = x;
    double z = x;
    if (!IsChecked(m_ckSameScale.p)) {
        y = ValueOf(m_scaleY.p);
        z = ValueOf(m_scaleZ.p);
    }
    // Brings the reference's units to those of the host. Factors of 25.4 for the reference and 1
    // for the host turn a typed scale of 2 into 50.8. Equal factors leave the typed scales
    // untouched, and a host factor of 0 is skipped to avoid dividing by it.
    if (std::fabs(m_refUnitFactor - m_hostUnitFactor) > 1e-10 && m_hostUnitFactor != 0.0) {
        const double factor = m_refUnitFactor / m_hostUnitFactor;
        x *= factor;
        y *= factor;
        z *= factor;
    }
    record->scaleX = x;
    record->scaleY = y;
    record->scaleZ = z;
    // The insertion point is filled in only when it was typed here; if it is to be set on the
    // view, the record's member is left as it was made.
    if (!IsChecked(m_ckSetPositionOnView.p)) {
        record->insertPoint =
            std::make_shared<OdGePoint3d>(ValueOf(m_positionX.p), ValueOf(m_positionY.p), ValueOf(m_positionZ.p));
    }
    if (!IsChecked(m_ckSetRotationOnView.p)) {
        // The number goes over as it stands in the field, from 0 to 360, with no conversion to
        // radians.
        record->rotation = std::make_shared<double>(ValueOf(m_degree.p));
    }
    record->isAttachment = IsChecked(m_ckAttachment.p) ? 1 : 0;
    record->name = m_nameBox ? m_nameBox->GetText() : std::wstring();
    // The label's text is preferred, so the stored path is the one the user saw; it is worked out
    // afresh only if the skin has no such label.
    auto* saved = dynamic_cast<CXStatic*>(m_stSavedPath.p);
    record->path = saved ? saved->GetText() : SavedPath();
    return record;
}
