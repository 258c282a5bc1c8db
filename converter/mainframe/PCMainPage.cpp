/*
 * Loads the start page's skin once and pairs each side-list entry with the panel of the same
 * index. A click or a key ends in ShowIndex, which hides the old panel before it shows the new
 * one. Files go through HandFiles, which finds out at run time whether a panel takes drawings or
 * PDFs, and either adds them at once or appends them to the panel's pending list. m_selected is -1
 * until the first choice, so files that come before it wait in the panels.
 */
#include "converter/mainframe/PCMainPage.h"

#include <algorithm>
#include <cwctype>

#include "converter/panels/CadConvertPanelBase.h"
#include "converter/panels/PdfToCadPanel.h"
#include "ui/core/SkinLoader.h"

namespace {

// The element names of the side list's entries and of the panels, in key order.
const wchar_t* const kTabNames[kPCPanelCount] = {L"tab_topdf",  L"tab_toimage", L"tab_frompdf", L"tab_chgver",
                                                 L"tab_cvtfmt", L"tab_fromdxf", L"tab_tot3"};

// The reference that FindChild hands out is released at once, so the caller gets a borrowed
// pointer that lasts only while something else holds the element. Null when the name is not found.
CXFrame* FindIn(CXFrame* root, const wchar_t* name) {
    CXFrame* out = nullptr;
    if (FAILED(root->FindChild(name, &out)) || !out) {
        return nullptr;
    }
    out->Release();
    return out;
}

// Files for a panel: taken now when it shows, kept for its next show otherwise.
void HandFiles(CXFrame* panel, const std::vector<std::wstring>& files, bool now) {
    if (auto* drawings = dynamic_cast<CCadConvertPanelBase*>(panel)) {
        if (now) {
            drawings->AddFiles(files, true);
        } else {
            drawings->m_pendingFiles.insert(drawings->m_pendingFiles.end(), files.begin(), files.end());
        }
    } else if (auto* pdfs = dynamic_cast<CPdfToCadPanel*>(panel)) {
        if (now) {
            pdfs->AddFiles(files, true);
        } else {
            pdfs->m_pendingFiles.insert(pdfs->m_pendingFiles.end(), files.begin(), files.end());
        }
    }
}

}  // namespace

// L"ChgVer" is lowered to "chgver" and gives 3. A key that matches no entry, such as "pdf", falls
// through to 0.
int PCPanelIndexOfKey(const std::wstring& key) {
    std::wstring lower = key;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](wchar_t c) { return std::towlower(c); });
    for (int i = 0; i < kPCPanelCount; ++i) {
        if (lower == kPCPanelKeys[i]) {
            return i;
        }
    }
    return 0;
}

bool IsPCPanelBuilt(int index) {
    return index >= 0 && index < kPCPanelCount;
}

CPCMainPage::CPCMainPage() : m_observer(this, &CPCMainPage::OnEvent) {}

CPCMainPage::~CPCMainPage() {
    // The tabs were given the address of m_observer, a member of this page, so it is taken off
    // them before the page goes.
    for (auto& tab : m_tabs) {
        if (tab) {
            tab->RemoveEventObserver(kButtonClick, &m_observer);
        }
    }
}

CXElement* CPCMainPage::CreateInstance() {
    return new CPCMainPage();
}

HRESULT CPCMainPage::SetParent(CXElement* parent) {
    const HRESULT hr = CXDockPanel::SetParent(parent);
    // A first tab already found means the skin is loaded: a later change of parent must not load
    // it again or add the observers twice.
    if (m_tabs[0]) {
        return hr;
    }
    LoadSkinElement(L"\\Converter\\mainpage\\mainpage.xml", "mainpage", this);
    for (int i = 0; i < kPCPanelCount; ++i) {
        m_tabs[i] = dynamic_cast<CXButton*>(FindIn(this, kTabNames[i]));
        m_panels[i] = FindIn(this, kPCPanelKeys[i]);
        if (m_tabs[i]) {
            m_tabs[i]->AddEventObserver(kButtonClick, &m_observer);
        }
        // Every panel starts hidden: the first show is what adds the start-up files.
        if (m_panels[i]) {
            m_panels[i]->SetVisible(false);
        }
    }
    return hr;
}

void CPCMainPage::SelectPanel(const std::wstring& key) {
    ShowIndex(PCPanelIndexOfKey(key));
}

void CPCMainPage::ShowIndex(int index) {
    if (index == m_selected || index < 0 || index >= kPCPanelCount) {
        return;
    }
    const int before = m_selected;
    // Set before any panel changes, so code that runs while they are hidden and shown already sees
    // the new index.
    m_selected = index;
    if (before >= 0) {
        if (m_panels[before]) {
            m_panels[before]->SetVisible(false);
        }
        if (m_tabs[before]) {
            m_tabs[before]->StateLocked = FALSE;
            m_tabs[before]->SetState(kStateNormal);
        }
    }
    if (m_tabs[index]) {
        m_tabs[index]->StateLocked = FALSE;
        m_tabs[index]->SetState(kStatePushed);
        // The chosen entry keeps its look while the pointer passes over it.
        m_tabs[index]->StateLocked = TRUE;
    }
    if (m_panels[index]) {
        m_panels[index]->SetVisible(true);
    }
    Invalidate();
}

void CPCMainPage::AddFiles(const std::vector<std::wstring>& files) {
    if (files.empty()) {
        return;
    }
    for (int i = 0; i < kPCPanelCount; ++i) {
        if (IsPCPanelBuilt(i) && m_panels[i]) {
            // Being selected is not enough: on a selected but hidden page the files wait too, and
            // the panel adds them when it is next made visible.
            HandFiles(m_panels[i].p, files, i == m_selected && m_panels[i]->IsVisible());
        }
    }
}

void CPCMainPage::DropFiles(const std::vector<std::wstring>& files) {
    if (m_selected < 0 || !IsPCPanelBuilt(m_selected) || !m_panels[m_selected]) {
        return;
    }
    // One at a time, as dropped: each duplicate gets its own word.
    for (const std::wstring& file : files) {
        HandFiles(m_panels[m_selected].p, {file}, true);
    }
}

// A worker counts for as long as it is in its panel's list, so this stays true for the short time
// between its last file and its removal.
bool CPCMainPage::IsConverting() const {
    for (const auto& panel : m_panels) {
        if (auto* drawings = dynamic_cast<CCadConvertPanelBase*>(panel.p); drawings && !drawings->Threaders().empty()) {
            return true;
        }
        if (auto* pdfs = dynamic_cast<CPdfToCadPanel*>(panel.p); pdfs && !pdfs->Workers().empty()) {
            return true;
        }
    }
    return false;
}

UINT CPCMainPage::OnEvent(int id, CXElement* sender, INT_PTR) {
    if (id != kButtonClick) {
        return 0;
    }
    for (int i = 0; i < kPCPanelCount; ++i) {
        if (sender == static_cast<CXElement*>(m_tabs[i].p)) {
            ShowIndex(i);
            break;
        }
    }
    return 0;
}

void RegisterPCMainPageClass() {
    RegisterElementClass("CPCMainPage", &CPCMainPage::CreateInstance);
}
