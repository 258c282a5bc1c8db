/*
 * Runs a modal box in which two entries of one list are chosen for a compare. The constructor
 * loads the skin, OnSkinLoaded finds the controls and puts a combo box into each file panel, and
 * ShowModal fills them and runs the loop. Control events come back through OnBoxEvent, which keeps
 * m_first and m_second current or ends the loop through Finish. Both are indexes into the path
 * list given to ShowModal, so the caller can read them once it returns kModalOk.
 */
#include "viewer/docframe/CadCmpSelFileWnd.h"

#include <set>

#include "app/CompareColorSettings.h"
#include "app/ConverterConfigMgrs.h"
#include "app/PVConfigMgr.h"
#include "app/windows/ShellHelpers.h"
#include "controls/CstmComboBoxBase.h"
#include "platform/win/WinUser.h"
#include "ui/controls/XCheckBox.h"
#include "ui/core/DpiScale.h"
#include "ui/core/XBrush.h"

namespace {

// Event id observed on the check box; OnBoxEvent reads CheckValue when it arrives.
constexpr int kCheckChanged = 400;

}  // namespace

CCadCmpSelFileWnd::CCadCmpSelFileWnd()
    : CShellBox(L"\\Viewer\\docframe\\cadcmpselfilewnd.xml", "CadCmpSelFileWnd") {}

CCadCmpSelFileWnd::~CCadCmpSelFileWnd() = default;

// The pointer handed out is the CXElement base and carries a reference the caller must release. A
// null object falls through to the base class.
HRESULT CCadCmpSelFileWnd::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_CCadCmpSelFileWnd) {
        *object = static_cast<CXElement*>(this);
        AddRef();
        return S_OK;
    }
    return CXWindow::QueryInterface(iid, object);
}

BOOL CCadCmpSelFileWnd::ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                             LRESULT& result, DWORD mapId) {
    // Every key press of the main message map is consumed here, so the base class sees none of
    // them.
    if (mapId == 0 && msg == WM_KEYDOWN) {
        // Esc cancels; no other key does anything here, so Enter never starts a compare by accident.
        if (wParam == VK_ESCAPE) {
            Finish(kModalCancel);
        }
        result = 0;
        return TRUE;
    }
    return CShellBox::ProcessWindowMessage(hWnd, msg, wParam, lParam, result, mapId);
}

void CCadCmpSelFileWnd::OnSkinLoaded() {
    m_close = FindControl(L"BtnClose");
    m_ok = FindControl(L"btnOK");
    m_cancel = FindControl(L"btnCancel");
    Observe(m_close, kButtonClick);
    Observe(m_ok, kButtonClick);
    Observe(m_cancel, kButtonClick);
    const wchar_t* colorNames[2] = {L"btnCad1Color", L"btnCad2Color"};
    const wchar_t* panelNames[2] = {L"dpCadFile1", L"dpCadFile2"};
    // Index 0 is the first drawing and 1 the second in all the paired arrays. A control the skin
    // lacks stays null, and the later code tests for that.
    for (int i = 0; i < 2; ++i) {
        m_colorButtons[i] = FindControlAs<CXButton>(colorNames[i]);
        if (m_colorButtons[i]) {
            for (int state = 0; state < 3; ++state) {
                m_colorButtons[i]->Bkg[state] = FrameCellPicture(state).p;
            }
            m_colorButtons[i]->Bkg[kStatePushed] = m_colorButtons[i]->Bkg[kStatePressed];
            Observe(m_colorButtons[i].p, kButtonClick);
        }
        m_panels[i] = FindControl(panelNames[i]);
        if (!m_panels[i]) {
            continue;  // no list without its panel
        }
        XPtr<CXComboBox> box(new CXComboBox());
        box->SetDockType(kDockFill);
        ApplyComboBoxLook(box.p);
        box->SetAutoListWidth(0);
        m_panels[i]->AddChild(static_cast<CXFrame*>(box.p));
        // Both events are observed so that picking the entry already shown still updates the
        // stored index.
        Observe(box.p, kComboTextChanged);
        Observe(box.p, kComboSameText);
        m_lists[i] = box;
    }
    m_allowMore = FindControlAs<CXCheckBox>(L"ckAllowMoreWnd");
    Observe(m_allowMore.p, kCheckChanged);
}

void CCadCmpSelFileWnd::ShowSwatch(int which, COLORREF colour) {
    CXButton* button = m_colorButtons[which].p;
    if (!button) {
        return;
    }
    XPtr<CXBrush> swatch(new CXBrush());
    // The mask drops the top byte and keeps the three colour bytes: 0xFF123456 becomes 0x123456.
    swatch->SetColor(colour & 0xFFFFFF);
    const int side = GetDpiScale()->ScaleValue(12);
    swatch->SetSize(SIZE{side, side});
    button->BkgIcon = swatch.p;
    button->BkgIconVisible = TRUE;
    button->Invalidate();
}

int CCadCmpSelFileWnd::ShowModal(HWND owner, const std::vector<std::wstring>& paths,
                                 const std::vector<std::wstring>& labels, unsigned first, unsigned second) {
    // Without a skin or a window there is nothing to run, so a window left over is destroyed and
    // the caller sees a cancel.
    if (!HasSkin() || !m_hWnd) {
        if (m_hWnd) {
            ::DestroyWindow(m_hWnd);
        }
        return kModalCancel;
    }
    // The width of the first panel serves both lists, and 300 stands when that panel is missing. A
    // panel 400 wide with text margins of 4 and 24 leaves 400 - 28 - 2 = 370 at 100% scale; the
    // result never goes below 40.
    int textWidth = 300;
    if (m_panels[0]) {
        const RECT r = m_panels[0]->GetRect();
        const int arrow = m_lists[0] ? m_lists[0]->TextMargin.left + m_lists[0]->TextMargin.right : 0;
        textWidth = std::max(40, int(r.right - r.left) - arrow - GetDpiScale()->ScaleValue(2));
    }
    // Two views of one drawing and layout stay two entries: the second gets a trailing blank.
    std::set<std::wstring> keys;
    m_texts.clear();
    const size_t count = std::min(paths.size(), labels.size());
    // One text is pushed for each path, in order, so an index into m_texts is also an index into
    // paths. The key joins path and label, so equal labels under different paths stay as they are.
    for (size_t i = 0; i < count; ++i) {
        std::wstring label = labels[i];
        for (int n = 0; n < 1000 && keys.count(paths[i] + label); ++n) {
            label += L' ';
        }
        keys.insert(paths[i] + label);
        m_texts.push_back(CompactPathToWidth(paths[i], textWidth, label));
    }
    // A start index outside the list falls back to 0. With no entries both are 0 and name nothing,
    // which is why OK is disabled below.
    m_first = first < m_texts.size() ? first : 0;
    m_second = second < m_texts.size() ? second : 0;
    if (m_texts.empty()) {
        if (m_ok) {
            m_ok->SetEnable(false);
        }
    } else {
        for (int i = 0; i < 2; ++i) {
            if (!m_lists[i]) {
                continue;
            }
            m_lists[i]->ResetContent();
            for (const std::wstring& text : m_texts) {
                m_lists[i]->AddString(text);
            }
            m_lists[i]->SetTextAll(m_texts[i == 0 ? m_first : m_second]);
        }
    }
    // A compare window may have changed the colours since the last read.
    CPCPConfigMgr::GetInstance()->Load();
    // The cached colours are dropped after the reload and before the getters below, which could
    // otherwise still return the earlier values.
    ResetCompareColorCaches();
    ShowSwatch(0, GetCad1ColorSetting());
    ShowSwatch(1, GetCad2ColorSetting());
    if (m_allowMore) {
        m_allowMore->CheckValue = CPVConfigMgr::GetInstance()->allowmorecadcmpwnd ? kChecked : kUnchecked;
        m_allowMore->ApplyStateImages();
    }
    PlaceOverOwner();
    LayOutAndRepaint();
    return DoModal(owner, owner ? TRUE : FALSE, SW_SHOW);
}

void CCadCmpSelFileWnd::OnCadColor(int which) {
    const COLORREF current = which == 0 ? GetCad1ColorSetting() : GetCad2ColorSetting();
    POINT at{0, 0};
    if (CXButton* button = m_colorButtons[which].p) {
        at = ColorDialogPointBelow(button);
    }
    // A null result means no colour was chosen; the swatch and the stored setting then stay
    // unchanged.
    const std::shared_ptr<COLORREF> chosen = PickColorAt(m_hWnd, at, current);
    if (!chosen) {
        return;
    }
    ShowSwatch(which, *chosen);
    (which == 0 ? SetCad1ColorSetting : SetCad2ColorSetting)(*chosen);
}

UINT CCadCmpSelFileWnd::OnBoxEvent(int id, CXElement* sender, INT_PTR) {
    // Senders are told apart by pointer, so both sides are compared as CXFrame.
    CXFrame* from = static_cast<CXFrame*>(sender);
    if (id == kButtonClick) {
        if (from == m_close.p || from == m_cancel.p) {
            Finish(kModalCancel);
        } else if (from == m_ok.p) {
            Finish(kModalOk);
        } else if (from == static_cast<CXFrame*>(m_colorButtons[0].p)) {
            OnCad1Color();
        } else if (from == static_cast<CXFrame*>(m_colorButtons[1].p)) {
            OnCad2Color();
        }
        return 0;
    }
    // Saved at once, so a later cancel does not take it back.
    if (id == kCheckChanged && from == static_cast<CXFrame*>(m_allowMore.p)) {
        CPVConfigMgr* config = CPVConfigMgr::GetInstance();
        config->allowmorecadcmpwnd = m_allowMore->CheckValue == kChecked ? 1 : 0;
        config->Save();
        return 0;
    }
    // A PickedIndex of -1 is stored as 0, because a negative value cast to unsigned would become a
    // huge index.
    if (id == kComboTextChanged || id == kComboSameText) {
        for (int i = 0; i < 2; ++i) {
            if (from == static_cast<CXFrame*>(m_lists[i].p)) {
                (i == 0 ? m_first : m_second) = static_cast<unsigned>(std::max(0, m_lists[i]->PickedIndex()));
            }
        }
    }
    return 0;
}
