#include "controls/SettingWnd.h"

#include <cmath>
#include <cstdio>
#include <cwctype>

#include "app/ConfigMgrBase.h"
#include "app/ConverterConfigMgrs.h"
#include "app/FileMonitorCfgMgr.h"
#include "app/windows/WindowShadow.h"
#include "controls/ControlClasses.h"
#include "controls/CstmComboBoxBase.h"
#include "controls/CstmComboBoxList.h"
#include "kithost/KitHelpers.h"
#include "platform/core/Com.h"
#include "platform/win/CommonDialogs.h"
#include "ui/controls/ControlSupport.h"
#include "ui/controls/XCheckBox.h"
#include "ui/controls/XEdit.h"
#include "ui/controls/XScrollBar.h"
#include "ui/controls/XScrollFrame.h"
#include "ui/controls/XStackPanelEx.h"

namespace {

const wchar_t* const kPageButtons[6] = {L"btnNormal", L"btnFileAssoc", L"btnModel",
                                        L"btnDimension", L"btnMeasure", L"btnBackup"};
const wchar_t* const kPagePanels[6] = {L"dpNoraml", L"dpFileAssoc", L"dpModel", L"dpDimension", L"dpMeasure", L"dpBackup"};

const std::pair<const wchar_t*, int> kSaveVersions[] = {
    {L"R2018-R2022", 0}, {L"R2013-R2017", 1}, {L"R2010-R2012", 2}, {L"R2007-R2009", 3},
    {L"R2004-R2006", 4}, {L"R2000-R2003", 5}, {L"R14", 6},
};
const wchar_t* const kPrecisions[] = {L"0", L"0.0", L"0.00", L"0.000", L"0.0000", L"0.00000", L"0.000000"};
struct TScalePreset {
    const wchar_t* text;
    int num;
    int den;
};
const TScalePreset kScales[] = {
    {L"1:1(毫米)", 1000, 1000}, {L"1:10(厘米)", 10000, 1000}, {L"1:100(分米)", 100000, 1000},
    {L"1:1000(米)", 1000000, 1000}, {L"1:10000", 10000000, 1000},
};

// The check boxes and the settings they hold.
const std::pair<const wchar_t*, int TPVSettingData::*> kCheckFields[] = {
    {L"ckFileAssoc", &TPVSettingData::isassoccadfile},
    {L"ckOnlyViewportForModel", &TPVSettingData::onlyviewportformodel},
    {L"ckNAutoBackup", &TPVSettingData::isautobackup},
    {L"ckSaveMeasureEnt", &TPVSettingData::issavemeasureent},
    {L"ckShowMeasureResWnd", &TPVSettingData::isshowmeasureresultwnd},
};

const wchar_t* const kBackupDependents[] = {L"dpNBackupTInterval", L"dpNBackupMaxCount", L"dpNBackupMaxDay",
                                            L"btnNBSelPath", L"stNBClear"};

bool EqualNoCase(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::towlower(a[i]) != std::towlower(b[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Guard record rows.

CFileAssocAppOptRecord::CFileAssocAppOptRecord()
    : m_observer(this, &CFileAssocAppOptRecord::OnSwitchClick, &CFileAssocAppOptRecord::OnSwitchClick) {}

CFileAssocAppOptRecord::~CFileAssocAppOptRecord() {
    if (Switch) {
        Switch->RemoveEventObserver(kButtonClick, &m_observer);
    }
}

HRESULT CFileAssocAppOptRecord::QueryInterface(REFIID iid, void** object) {
    return AnswerOwnId(this, IID_CFileAssocAppOptRecord, iid, object) ? S_OK : CXDockPanel::QueryInterface(iid, object);
}

namespace {

XPtr<CXStatic> RowLabel(CXFrame* frame, const std::wstring& text, COLORREF color) {
    XPtr<CXStatic> label(new CXStatic());
    label->SetDockType(kDockLeft);
    label->SetMarginType(2);
    label->TextDraw->Font = new CXFont();
    label->TextDraw->Font->Size = ScaleDpi(-12);
    label->SetColor(color);
    label->SetText(text);
    const SIZE d = label->GetDesiredSize();
    label->SetRect(RECT{0, 0, std::min<int>(d.cx, frame->GetWidth()), d.cy}, false);
    frame->AddChild(static_cast<CXFrame*>(label.p));
    return label;
}

XPtr<CXDockPanel> RowFrame(CXFrame* row, int width, int height, int left) {
    XPtr<CXDockPanel> frame(new CXDockPanel());
    frame->SetDockType(kDockLeft);
    frame->SetMarginType(0);
    frame->SetRect(RECT{0, 0, ScaleDpi(width), ScaleDpi(height)}, false);
    frame->SetMargin(RECT{ScaleDpi(left), 0, 0, 0}, false);
    row->AddChild(static_cast<CXFrame*>(frame.p));
    return frame;
}

}  // namespace

void CFileAssocAppOptRecord::Build(const std::wstring& recordText) {
    XPtr<CXDockPanel> text = RowFrame(this, 358, 24, 12);
    RowLabel(text.p, recordText, 0x3E3E3E);
    XPtr<CXDockPanel> status = RowFrame(this, 48, 24, 12);
    const bool blocked = CFileAssocAppCfgMgr::GetInstance()->GetAppRule(AppId) != 0;
    Status = RowLabel(status.p, blocked ? L"已阻止" : L"已取消", blocked ? 0x8BBE07 : 0x3434FF);
    Switch = new CXButton();
    Switch->SetDockType(kDockLeft);
    Switch->SetMarginType(0);
    Switch->SetRect(RECT{0, 0, ScaleDpi(30), ScaleDpi(16)}, false);
    Switch->SetMargin(RECT{ScaleDpi(12), ScaleDpi(4), 0, ScaleDpi(4)}, false);
    Switch->SetCursorType(1);
    XPtr<CSDImage> off = LoadSkinPicture(L"\\common\\switch_off.png");
    for (int s : {kStateNormal, kStateHover, kStatePressed}) {
        Switch->Bkg[s] = off.p;
    }
    Switch->Bkg[kStatePushed] = LoadSkinPicture(L"\\common\\switch_on.png").p;
    AddChild(static_cast<CXFrame*>(Switch.p));
    Switch->SetState(blocked ? kStatePushed : kStateNormal);
    Switch->StateLocked = TRUE;
    Switch->AddEventObserver(kButtonClick, &m_observer);
}

void CFileAssocAppOptRecord::ShowStatus(bool blocked) {
    if (!Status) {
        return;
    }
    Status->SetText(blocked ? L"已阻止" : L"已取消");
    Status->SetColor(blocked ? 0x8BBE07 : 0x3434FF);
    const SIZE d = Status->GetDesiredSize();
    Status->SetRect(RECT{0, 0, d.cx, d.cy}, false);
}

UINT CFileAssocAppOptRecord::OnSwitchClick(int id, CXElement* sender, INT_PTR) {
    if (id != kButtonClick || !Switch || sender != static_cast<CXElement*>(static_cast<CXFrame*>(Switch.p))) {
        return 0;
    }
    const bool wasBlocked = Switch->State == kStatePushed;
    Switch->StateLocked = FALSE;
    Switch->SetState(wasBlocked ? kStateNormal : kStatePushed);
    Switch->StateLocked = TRUE;
    ShowStatus(!wasBlocked);
    CFileAssocAppCfgMgr::GetInstance()->SetAppRule(AppId, !wasBlocked);
    Relayout();
    Invalidate();
    return 0;
}

// The window.

CSettingWnd::CSettingWnd() : CShellBox(L"\\setting\\setting.xml", "SettingWnd") {}

CSettingWnd::~CSettingWnd() = default;

BOOL CSettingWnd::ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                                       DWORD mapId) {
    if (mapId == 0) {
        EndEditOnPress(hWnd, msg);
    }
    return CShellBox::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
}

HRESULT CSettingWnd::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_CSettingWnd) {
        *object = static_cast<CXElement*>(this);
        AddRef();
        return S_OK;
    }
    return CXWindow::QueryInterface(iid, object);
}

CXFrame* CSettingWnd::Control(const std::wstring& name) const {
    auto it = m_controls.find(name);
    return it == m_controls.end() ? nullptr : it->second.p;
}

std::wstring CSettingWnd::NameOf(CXElement* sender) const {
    for (const auto& [name, control] : m_controls) {
        if (static_cast<CXElement*>(control.p) == sender) {
            return name;
        }
    }
    return {};
}

void CSettingWnd::OnSkinLoaded() {
    // Every named control and the event it is watched for.
    const std::pair<const wchar_t*, int> watched[] = {
        {L"BtnClose", kButtonClick}, {L"btnRestoreDef", kButtonClick}, {L"btnOK", kButtonClick},
        {L"btnCancel", kButtonClick}, {L"btnProportionLine", kButtonClick}, {L"btnNBSelPath", kButtonClick},
        {L"ckFileAssoc", kAsyncChangeEvent}, {L"ckOnlyViewportForModel", kAsyncChangeEvent},
        {L"ckFileMonitor", kAsyncChangeEvent}, {L"ckNAutoBackup", kAsyncChangeEvent},
        {L"ckDevDirectX", kAsyncChangeEvent}, {L"ckDevOpenGL", kAsyncChangeEvent},
        {L"ckAutoDimSize", kAsyncChangeEvent}, {L"ckManualDimSize", kAsyncChangeEvent},
        {L"ckSaveMeasureEnt", kAsyncChangeEvent}, {L"ckShowMeasureResWnd", kAsyncChangeEvent},
        {L"stNBClear", kLabelClick}, {L"sfFAAOptRecord", kScrollFrameHScrolled},
        {L"sfFAAOptRecord", kScrollFrameVScrolled},
        {L"btnNDecBTInterval", kButtonClick}, {L"btnNAddBTInterval", kButtonClick},
        {L"btnNDecBMaxCount", kButtonClick}, {L"btnNAddBMaxCount", kButtonClick},
        {L"btnNDecBMaxDay", kButtonClick}, {L"btnNAddBMaxDay", kButtonClick},
        {L"dpNBTInterval", kFrameEventLButtonDown}, {L"dpNBMaxCount", kFrameEventLButtonDown},
        {L"dpNBMaxDay", kFrameEventLButtonDown}, {L"dpDimArrowheadSize", kFrameEventLButtonDown},
        {L"dpDimTextSize", kFrameEventLButtonDown},
        {L"edNBTInterval", kEditEventChar}, {L"edNBTInterval", kEditEventKillFocus},
        {L"edNBMaxCount", kEditEventChar}, {L"edNBMaxCount", kEditEventKillFocus},
        {L"edNBMaxDay", kEditEventChar}, {L"edNBMaxDay", kEditEventKillFocus},
        {L"edDimArrowheadSize", kEditEventChar}, {L"edDimArrowheadSize", kEditEventKillFocus},
        {L"edDimTextSize", kEditEventChar}, {L"edDimTextSize", kEditEventKillFocus},
    };
    for (int i = 0; i < 6; ++i) {
        m_controls[kPageButtons[i]] = FindControl(kPageButtons[i]);
        m_controls[kPagePanels[i]] = FindControl(kPagePanels[i]);
        Observe(m_controls[kPageButtons[i]], kButtonClick);
    }
    for (const auto& [name, event] : watched) {
        if (!m_controls.count(name)) {
            m_controls[name] = FindControl(name);
        }
        Observe(m_controls[name], event);
    }
    for (const wchar_t* name : {L"stFAAOptNotRecHint", L"stNBPath", L"dpSaveVersion", L"dpDimPrecision",
                                L"dpDimScale", L"dpDimLineClr", L"dpDimTextClr", L"dpDimSize",
                                L"dpNBackupTInterval", L"dpNBackupMaxCount", L"dpNBackupMaxDay"}) {
        m_controls[name] = FindControl(name);
    }
    for (const wchar_t* name :
         {L"stNBTInterval", L"stNBMaxCount", L"stNBMaxDay", L"stDimArrowheadSize", L"stDimTextSize"}) {
        m_controls[name] = FindControl(name);
        if (CXFrame* label = Control(name)) {
            label->SetHitTestTransparent();
        }
    }
    if (auto* clear = dynamic_cast<CXStatic*>(Control(L"stNBClear"))) {
        clear->SetNormalColor(0xFF703C);
        clear->SetOnColor(0xFF703C);
        clear->SetDownColor(0xFF703C);
        clear->SetColor(0xFF703C);
    }
    if (auto* records = dynamic_cast<CXScrollFrame*>(Control(L"sfFAAOptRecord"))) {
        if (CXVScrollBar* bar = records->GetVScrollBar()) {
            bar->SetBackground(LoadSkinPicture(L"\\common\\scroll_bkg.png", kDrawStretch).p);
            const TDpiScale* scale = GetDpiScale();
            const wchar_t* file = L"\\common\\scroll_h.png";
            RECT tile{3, 3, 17, 5};
            if (scale->enabled && scale->percent >= 200) {
                file = L"\\common\\scroll_h@200.png";
                tile = RECT{6, 6, 34, 10};
            } else if (scale->enabled && scale->percent != 100) {
                file = L"\\common\\scroll_h@150.png";
                tile = RECT{4, 4, 26, 8};
            }
            XPtr<CSDImage> thumb(new CSDImage());
            thumb->LoadFile(file, false, true, false);
            thumb->SetTileRect(tile);
            thumb->SetDrawType(kDrawNineGrid);
            for (auto& body : bar->ThumbBody) {
                body = thumb.p;
            }
        }
        m_recordStack = new CXStackPanelEx();
        m_recordStack->SetDockType(kDockTop);
        m_recordStack->SetMarginType(0);
        m_recordStack->SetMargin(RECT{0, ScaleDpi(8), 0, ScaleDpi(8)}, false);
        m_recordStack->SetRect(RECT{0, 0, records->GetWidth(), records->GetHeight() - ScaleDpi(16)}, false);
        records->SetContent(m_recordStack.p);
    }
    // The string combo boxes.
    auto makeCombo = [this](const wchar_t* host, XPtr<CXComboBox>& box, const std::vector<std::wstring>& items) {
        CXFrame* frame = Control(host);
        if (!frame) {
            return;
        }
        box = new CXComboBox();
        box->SetDockType(kDockFill);
        ApplyComboBoxLook(box.p);
        frame->AddChild(static_cast<CXFrame*>(box.p));
        for (const auto& item : items) {
            box->AddString(item);
        }
        Observe(box.p, kComboTextChanged);
    };
    std::vector<std::wstring> versions, precisions, scales;
    for (const auto& v : kSaveVersions) {
        versions.push_back(v.first);
    }
    for (const wchar_t* p : kPrecisions) {
        precisions.push_back(p);
    }
    for (const auto& s : kScales) {
        scales.push_back(s.text);
    }
    makeCombo(L"dpSaveVersion", m_saveVersion, versions);
    makeCombo(L"dpDimPrecision", m_precision, precisions);
    makeCombo(L"dpDimScale", m_scale, scales);
    // The two colour boxes.
    auto makeColor = [this](const wchar_t* host, XPtr<CColorComboBox>& box, bool line) {
        CXFrame* frame = Control(host);
        if (!frame) {
            return;
        }
        box = new CColorComboBox();
        box->SetDockType(kDockAbsolute2);
        box->SetRect(RECT{0, 0, frame->GetWidth(), frame->GetHeight()}, false);
        box->ApplyDefaultLook();
        box->SetListItemSize(SIZE{128, 24}, true);
        box->SetListPadding(RECT{4, 4, 4, 4}, true);
        box->SetLeftPadding(9);
        box->SetSwatchSize(14, 14);
        box->SetTextGap(9);
        box->TextColor = 0x4D433D;
        // The stored keys hold an index colour or a true colour only: ByLayer and ByBlock are offered by
        // the list but not taken.
        box->AcceptPick = [](const OdCmColor& c) { return !c.isByLayer() && !c.isByBlock(); };
        box->SetSelChangedHandler([this, line](const OdCmColor& c) { OnColorPicked(line, c); });
        box->Create(frame, true, false);
    };
    makeColor(L"dpDimLineClr", m_lineColor, true);
    makeColor(L"dpDimTextClr", m_textColor, false);
    if (CXFrame* b = Control(L"btnFileAssoc")) {
        b->SetVisible(false);
    }
    for (const wchar_t* panel : kPagePanels) {
        if (CXFrame* p = Control(panel)) {
            p->SetVisible(false);
        }
    }
    if (CXFrame* hint = Control(L"stFAAOptNotRecHint")) {
        hint->SetVisible(true);
    }
    if (CXFrame* records = Control(L"sfFAAOptRecord")) {
        records->SetVisible(false);
    }
    PlaceOverOwner();
}

void CSettingWnd::SetChecked(const wchar_t* name, bool checked) {
    if (auto* box = dynamic_cast<CXCheckBox*>(Control(name))) {
        box->CheckValue = checked ? kChecked : kUnchecked;
        box->ApplyStateImages();
        box->Invalidate();
    }
}

bool CSettingWnd::IsChecked(const wchar_t* name) const {
    auto* box = dynamic_cast<CXCheckBox*>(Control(name));
    return box && box->CheckValue == kChecked;
}

void CSettingWnd::SetBackupControlsEnabled(bool enabled) {
    for (const wchar_t* name : kBackupDependents) {
        if (CXFrame* c = Control(name)) {
            c->SetEnable(enabled);
        }
    }
}

namespace {

const CSettingWnd::TIntField kIntFields[] = {
    {L"dpNBTInterval", L"stNBTInterval", L"edNBTInterval", L"btnNDecBTInterval", L"btnNAddBTInterval", 60,
     &TPVSettingData::backuptinterval},
    {L"dpNBMaxCount", L"stNBMaxCount", L"edNBMaxCount", L"btnNDecBMaxCount", L"btnNAddBMaxCount", 30,
     &TPVSettingData::backupmaxcount},
    {L"dpNBMaxDay", L"stNBMaxDay", L"edNBMaxDay", L"btnNDecBMaxDay", L"btnNAddBMaxDay", 7,
     &TPVSettingData::backupmaxday},
};

const CSettingWnd::TRealField kRealFields[] = {
    {L"dpDimArrowheadSize", L"stDimArrowheadSize", L"edDimArrowheadSize", &TPVSettingData::measurearrowheadsize},
    {L"dpDimTextSize", L"stDimTextSize", L"edDimTextSize", &TPVSettingData::measuretextsize},
};

}  // namespace

// A value field shows its value in its label; its edit box holds the same text, hidden until typed in.
void CSettingWnd::ShowFieldText(const wchar_t* labelName, const wchar_t* editName, const wchar_t* text) {
    if (auto* label = dynamic_cast<CXStatic*>(FindControl(labelName).p)) {
        label->SetText(text);
        SizeToContent(label);
        label->SetVisible(true);
        if (CXFrame* parent = label->GetParent()) {
            parent->Relayout();
            parent->Invalidate();
        }
    }
    if (auto* edit = dynamic_cast<CXEdit*>(FindControl(editName).p)) {
        edit->SetText(text);
        edit->SetVisible(false);
    }
}

void CSettingWnd::ShowIntField(const TIntField& f, int value) {
    wchar_t text[32];
    std::swprintf(text, 32, L"%d", value);
    ShowFieldText(f.label, f.edit, text);
}

void CSettingWnd::ShowRealField(const TRealField& f, float value) {
    wchar_t text[64];
    std::swprintf(text, 64, L"%.4f", double(value));
    ShowFieldText(f.label, f.edit, text);
}

void CSettingWnd::StartFieldEdit(const wchar_t* labelName, const wchar_t* editName) {
    auto* edit = dynamic_cast<CXEdit*>(FindControl(editName).p);
    CXFrame* label = FindControl(labelName).p;
    if (!edit || !label || edit->IsVisible()) {
        return;
    }
    label->SetVisible(false);
    edit->SetVisible(true);
    edit->CXChildWnd::Relayout();
    edit->SetFocus(true);
    if (HWND hwnd = edit->GetChildHwnd()) {
        POINT p = CursorScreenPos();
        ::ScreenToClient(hwnd, &p);
        ::PostMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    }
}

void CSettingWnd::CommitIntField(const TIntField& f) {
    auto* edit = dynamic_cast<CXEdit*>(FindControl(f.edit).p);
    if (!edit || !m_record) {
        return;
    }
    const std::wstring text = edit->GetText();
    long long v = text.empty() ? 1 : std::wcstoll(text.c_str(), nullptr, 10);
    if (v < 1) {
        v = 1;
    } else if (v > f.maximum) {
        v = f.maximum;
    }
    (*m_record).*(f.value) = int(v);
    ShowIntField(f, int(v));
}

void CSettingWnd::CommitRealField(const TRealField& f) {
    auto* edit = dynamic_cast<CXEdit*>(FindControl(f.edit).p);
    if (!edit || !m_record) {
        return;
    }
    const std::wstring text = edit->GetText();
    double v = text.empty() ? 1.0 : double(float(std::wcstod(text.c_str(), nullptr)));
    if (!(v >= 1.0)) {
        v = 1.0;
    } else if (v > 10000000.0) {
        v = 10000000.0;
    }
    (*m_record).*(f.value) = float(v);
    ShowRealField(f, float(v));
}

std::wstring CSettingWnd::ScaleText(int num, int den) {
    const bool denWhole = den % 1000 == 0;
    const bool numWhole = num % 1000 == 0;
    if (!denWhole) {
        wchar_t t[64];
        if (numWhole) {
            std::swprintf(t, 64, L"%.2f:%d", den / 1000.0, num / 1000);
        } else {
            std::swprintf(t, 64, L"%.2f:%.2f", den / 1000.0, num / 1000.0);
        }
        return t;
    }
    if (!numWhole) {
        wchar_t t[64];
        std::swprintf(t, 64, L"%d:%.2f", den / 1000, num / 1000.0);
        return t;
    }
    for (const auto& preset : kScales) {
        if (preset.num == num && preset.den == den) {
            return preset.text;
        }
    }
    wchar_t t[64];
    std::swprintf(t, 64, L"%d:%d", den / 1000, num / 1000);
    return t;
}

void CSettingWnd::LoadDataToControls() {
    if (!m_record) {
        return;
    }
    TPVSettingData& r = *m_record;
    for (const auto& [name, field] : kCheckFields) {
        SetChecked(name, r.*field != 0);
    }
    CFileMonitorCfgMgr::GetInstance();
    SetChecked(L"ckFileMonitor",
               CConfigMgrBase::ReadInt(CFileMonitorCfgMgr::GetSwitchFilePath(), L"fmenable", 1) != 0);
    SetBackupControlsEnabled(r.isautobackup != 0);
    for (const auto& f : kIntFields) {
        ShowIntField(f, r.*(f.value));
    }
    if (auto* path = dynamic_cast<CXStatic*>(Control(L"stNBPath"))) {
        path->SetText(r.backuppath);
        path->Invalidate();
    }
    if (m_saveVersion) {
        std::wstring text = kSaveVersions[0].first;
        for (const auto& [t, v] : kSaveVersions) {
            if (v == r.saveversion) {
                text = t;
            }
        }
        m_saveVersion->SetText(text);
    }
    const bool directX = r.odavdname == L"WinDirectX.txv";
    SetChecked(L"ckDevDirectX", directX);
    SetChecked(L"ckDevOpenGL", !directX);
    if (!directX && r.odavdname != L"WinOpenGL.txv") {
        r.odavdname = L"WinOpenGL.txv";
    }
    if (r.measureprecision > 6) {
        r.measureprecision = 6;
    }
    if (m_precision) {
        m_precision->SetText(kPrecisions[std::max(0, r.measureprecision)]);
    }
    if (m_scale) {
        m_scale->SetText(ScaleText(r.measurescalenum, r.measurescaleden));
    }
    auto stored = [](int value, int index) {
        if (index != 0) {
            return OdCmColor::fromACI(std::int16_t(index));
        }
        return OdCmColor::fromRGB(std::uint8_t(value & 0xFF), std::uint8_t((value >> 8) & 0xFF),
                                  std::uint8_t((value >> 16) & 0xFF));
    };
    if (m_lineColor) {
        m_lineColor->SetColor(stored(r.measurelineclr, r.measurelineclrindex));
    }
    if (m_textColor) {
        m_textColor->SetColor(stored(r.measuretextclr, r.measuretextclrindex));
    }
    SetChecked(L"ckAutoDimSize", r.measureautosize != 0);
    SetChecked(L"ckManualDimSize", r.measureautosize == 0);
    if (CXFrame* size = Control(L"dpDimSize")) {
        size->SetEnable(r.measureautosize == 0);
    }
    for (const auto& f : kRealFields) {
        ShowRealField(f, r.*(f.value));
    }
    FillGuardRecords();
    LayOutAndRepaint();
}

void CSettingWnd::FillGuardRecords() {
    auto* records = dynamic_cast<CXScrollFrame*>(Control(L"sfFAAOptRecord"));
    CXFrame* hint = Control(L"stFAAOptNotRecHint");
    if (!records || !m_recordStack) {
        return;
    }
    records->SetVisible(true);
    if (hint) {
        hint->SetVisible(false);
    }
    m_recordStack->RemoveAllChildren();
    std::vector<std::wstring> apps;
    CFileAssocAppCfgMgr* guard = CFileAssocAppCfgMgr::GetInstance();
    guard->GetAppList(apps);
    int rows = 0;
    for (const auto& id : apps) {
        const std::wstring text = guard->GetAppOptRecord(id);
        if (text.empty()) {
            continue;
        }
        XPtr<CFileAssocAppOptRecord> row(new CFileAssocAppOptRecord());
        m_recordStack->AddChild(static_cast<CXFrame*>(row.p));
        row->SetRect(RECT{0, 0, ScaleDpi(472), ScaleDpi(24)}, false);
        row->AppId = id;
        row->Build(text);
        ++rows;
    }
    records->Relayout();
    records->Invalidate();
    if (rows == 0) {
        records->SetVisible(false);
        if (hint) {
            hint->SetVisible(true);
        }
    }
}

void CSettingWnd::SelectPage(int page) {
    if (page < 0 || page > 5) {
        page = 0;
    }
    if (page == m_page) {
        return;
    }
    if (m_page >= 0) {
        if (auto* old = dynamic_cast<CXButton*>(Control(kPageButtons[m_page]))) {
            old->StateLocked = FALSE;
            old->SetState(kStateNormal);
        }
        if (CXFrame* panel = Control(kPagePanels[m_page])) {
            panel->SetVisible(false);
        }
    }
    m_page = page;
    if (auto* button = dynamic_cast<CXButton*>(Control(kPageButtons[page]))) {
        button->StateLocked = FALSE;
        button->SetState(kStatePushed);
        button->StateLocked = TRUE;
    }
    if (CXFrame* panel = Control(kPagePanels[page])) {
        panel->SetVisible(true);
    }
    LayOutAndRepaint();
}

int CSettingWnd::ShowModal(HWND owner, std::shared_ptr<TPVSettingData> record, int page, SettingCallback callback) {
    if (!HasSkin() || !m_hWnd) {
        if (m_hWnd) {
            ::DestroyWindow(m_hWnd);
        }
        return kModalCancel;
    }
    m_record = std::move(record);
    m_callback = std::move(callback);
    LoadDataToControls();
    if (!m_callback) {
        if (CXFrame* b = Control(L"btnProportionLine")) {
            b->SetVisible(false);
        }
    }
    SelectPage(page);
    return DoModal(owner, owner ? TRUE : FALSE, SW_SHOW);
}

void CSettingWnd::OnCheckChanged(const std::wstring& name, CXElement* sender) {
    auto* box = dynamic_cast<CXCheckBox*>(static_cast<CXFrame*>(sender));
    if (!box || !m_record) {
        return;
    }
    const bool checked = box->CheckValue == kChecked;
    TPVSettingData& r = *m_record;
    for (const auto& [field, member] : kCheckFields) {
        if (name == field) {
            r.*member = checked ? 1 : 0;
        }
    }
    if (name == L"ckNAutoBackup") {
        SetBackupControlsEnabled(checked);
    } else if (name == L"ckFileMonitor") {
        CFileMonitorCfgMgr::GetInstance();
        CConfigMgrBase::WriteInt(CFileMonitorCfgMgr::GetSwitchFilePath(), L"fmenable", checked ? 1 : 0);
    } else if (name == L"ckDevDirectX" || name == L"ckDevOpenGL" || name == L"ckAutoDimSize" ||
               name == L"ckManualDimSize") {
        // The pairs behave as option buttons: the clicked box stays checked and the other is cleared.
        const bool device = name == L"ckDevDirectX" || name == L"ckDevOpenGL";
        const wchar_t* other = name == L"ckDevDirectX"   ? L"ckDevOpenGL"
                               : name == L"ckDevOpenGL"  ? L"ckDevDirectX"
                               : name == L"ckAutoDimSize" ? L"ckManualDimSize"
                                                          : L"ckAutoDimSize";
        if (!checked) {
            SetChecked(name.c_str(), true);
            return;
        }
        SetChecked(other, false);
        if (device) {
            r.odavdname = name == L"ckDevDirectX" ? L"WinDirectX.txv" : L"WinOpenGL.txv";
        } else {
            r.measureautosize = name == L"ckAutoDimSize" ? 1 : 0;
            if (CXFrame* size = Control(L"dpDimSize")) {
                size->SetEnable(r.measureautosize == 0);
            }
        }
    }
}

void CSettingWnd::OnComboChanged(CXComboBox* box) {
    if (!m_record || !box) {
        return;
    }
    const std::wstring text = box->GetText();
    TPVSettingData& r = *m_record;
    if (box == m_saveVersion.p) {
        r.saveversion = 0;
        for (const auto& [t, v] : kSaveVersions) {
            if (EqualNoCase(t, text)) {
                r.saveversion = v;
            }
        }
    } else if (box == m_precision.p) {
        r.measureprecision = 2;
        for (int i = 0; i < 7; ++i) {
            if (EqualNoCase(kPrecisions[i], text)) {
                r.measureprecision = i;
            }
        }
    } else if (box == m_scale.p) {
        r.measurescalenum = kScales[0].num;
        r.measurescaleden = kScales[0].den;
        for (const auto& preset : kScales) {
            if (EqualNoCase(preset.text, text)) {
                r.measurescalenum = preset.num;
                r.measurescaleden = preset.den;
            }
        }
    }
}

void CSettingWnd::OnColorPicked(bool line, const OdCmColor& color) {
    if (!m_record || color.isByLayer() || color.isByBlock()) {
        return;
    }
    int& target = line ? m_record->measurelineclr : m_record->measuretextclr;
    int& index = line ? m_record->measurelineclrindex : m_record->measuretextclrindex;
    if (color.isByACI()) {
        std::uint32_t rgb = 0;
        CmColorToRgb(color, rgb);
        index = color.colorIndex();
        target = int(rgb);
    } else if (color.isByColor()) {
        index = 0;
        target = int(std::uint32_t(color.red()) | std::uint32_t(color.green()) << 8 | std::uint32_t(color.blue()) << 16);
    } else {
        return;
    }
    // The box shows what is stored from now on.
    CColorComboBox* box = line ? m_lineColor.p : m_textColor.p;
    if (box) {
        box->SetColor(color);
    }
}

UINT CSettingWnd::OnBoxEvent(int id, CXElement* sender, INT_PTR) {
    if (auto* combo = dynamic_cast<CXComboBox*>(static_cast<CXFrame*>(sender)); combo && id == kComboTextChanged) {
        OnComboChanged(combo);
        return 0;
    }
    const std::wstring name = NameOf(sender);
    if (name.empty()) {
        return 0;
    }
    for (int i = 0; i < 6; ++i) {
        if (name == kPageButtons[i] && id == kButtonClick) {
            SelectPage(i);
            return 0;
        }
    }
    if (id == kAsyncChangeEvent) {
        OnCheckChanged(name, sender);
        return 0;
    }
    if (name == L"sfFAAOptRecord") {
        if (m_recordStack) {
            m_recordStack->Relayout();
        }
        return 0;
    }
    for (const auto& f : kIntFields) {
        const TIntField& field = f;
        if (!m_record) {
            break;
        }
        int& value = (*m_record).*(f.value);
        if (name == f.dec && id == kButtonClick) {
            if (value > 1) {
                --value;
            }
            ShowIntField(field, value);
            return 0;
        }
        if (name == f.add && id == kButtonClick) {
            if (value < f.maximum) {
                ++value;
            }
            ShowIntField(field, value);
            return 0;
        }
        if (name == f.area && id == kFrameEventLButtonDown) {
            StartFieldEdit(f.label, f.edit);
            return 0;
        }
        if (name == f.edit && id == kEditEventKillFocus) {
            auto* edit = dynamic_cast<CXEdit*>(Control(name));
            if (edit && ::GetFocus() != edit->GetChildHwnd()) {
                CommitIntField(field);
            }
            return 0;
        }
    }
    for (const auto& f : kRealFields) {
        const TRealField& field = f;
        if (name == f.area && id == kFrameEventLButtonDown) {
            StartFieldEdit(f.label, f.edit);
            return 0;
        }
        if (name == f.edit && id == kEditEventKillFocus) {
            auto* edit = dynamic_cast<CXEdit*>(Control(name));
            if (edit && ::GetFocus() != edit->GetChildHwnd()) {
                CommitRealField(field);
            }
            return 0;
        }
    }
    if (id == kButtonClick) {
        if (name == L"BtnClose" || name == L"btnCancel") {
            Finish(kModalCancel);
        } else if (name == L"btnOK") {
            Finish(kModalOk);
        } else if (name == L"btnRestoreDef" && m_record) {
            CPVConfigMgr::GetDefaultSettingData(*m_record);
            LoadDataToControls();
        } else if (name == L"btnProportionLine" && m_callback) {
            auto callback = m_callback;
            callback(m_record);
            Finish(kModalCancel);
        } else if (name == L"btnNBSelPath" && m_record) {
            wchar_t display[MAX_PATH] = {};
            BROWSEINFOW info;
            info.hwndOwner = m_hWnd;
            info.pszDisplayName = display;
            info.lpszTitle = L"请选择备份目录";
            info.ulFlags = 0x51;
            if (PIDLIST_ABSOLUTE list = SHBrowseForFolderW(&info)) {
                wchar_t path[MAX_PATH] = {};
                if (SHGetPathFromIDListW(list, path)) {
                    m_record->backuppath = path;
                    if (auto* label = dynamic_cast<CXStatic*>(Control(L"stNBPath"))) {
                        label->SetText(path);
                        label->Invalidate();
                    }
                }
                CoTaskMemFree(list);
            }
        }
    }
    return 0;
}

int ShowSettingWnd(HWND owner, std::shared_ptr<TPVSettingData> record, int page, SettingCallback callback) {
    RegisterControlClasses();
    XPtr<CSettingWnd> wnd(new CSettingWnd());
    ApplyWindowShadow(wnd.p);
    const RECT r = wnd->GetInitialRect();
    wnd->Create(owner, &r, nullptr, WS_POPUP, 0);
    return wnd->ShowModal(BoxOwner(owner), std::move(record), page, std::move(callback));
}
