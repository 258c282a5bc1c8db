/*
 * Builds the start page from a skin and connects its buttons to the panels and to the main window.
 * SetParent loads the skin elements, then InitControls looks them up by name, subscribes one
 * observer to the buttons and creates three panels in the content area. Clicks arrive in OnEvent:
 * a tab goes to SelectTab, which swaps the panel shown, and the other handled buttons start a
 * dialog or a main window command. LayoutPage passes sizes down from the window to the parts and
 * panels. Elements the skin lacks stay null, so the code tests them before use.
 */
#include "viewer/home/PVHomePage.h"

#include <algorithm>

#include "app/PVConfigMgr.h"
#include "app/windows/FileDialogs.h"
#include "controls/SettingWnd.h"
#include "online/PictoraSDK.h"
#include "ui/core/SkinLoader.h"
#include "view/ViewHostWindows.h"
#include "viewer/home/HomeShell.h"
#include "viewer/home/LocalDocFiles.h"
#include "viewer/home/PreviewList.h"
#include "viewer/mainframe/ConverterLauncher.h"
#include "viewer/mainframe/PVMainFrame.h"
#include "viewer/panels/records/DocFileList.h"
#include "viewer/panels/records/DocRecordPages.h"

namespace {

// Label and pattern each end with a null, and the literal's implicit terminator adds the second
// null that closes the list.
const wchar_t kDrawingFilter[] = L"所有支持的CAD文件(*.dwg;*.dxf)\0*.dwg;*.dxf\0";

// The open dialog of a home command, remembering its folder as the main window's own dialog does.
std::vector<std::wstring> AskFiles(HWND owner, const wchar_t* filter, bool multiple) {
    CPVConfigMgr* config = CPVConfigMgr::GetInstance();
    std::vector<std::wstring> paths;
    std::wstring folder;
    ShowOpenFileDialog(owner, config->openifinitialdir, filter, paths, folder, multiple);
    // With no path chosen the stored folder is left alone, so an empty result can't replace it.
    if (!paths.empty()) {
        config->openifinitialdir = folder;
        config->Save();
    }
    return paths;
}

void ShowHomeSettings(HWND owner) {
    CPVConfigMgr* config = CPVConfigMgr::GetInstance();
    std::shared_ptr<TPVSettingData> current = config->GetSettingData();
    // The dialog edits a copy, so the stored settings change only when it returns 1. Without
    // stored settings it starts from defaults.
    auto settings = std::make_shared<TPVSettingData>(current ? *current : TPVSettingData{});
    if (ShowSettingWnd(owner, settings, 0, nullptr) == 1) {
        config->SetSettingData(settings);
        config->Save();
        // Switched on or off, a new interval or folder: the backups follow at once.
        GetCadDocBackupHost()->ApplySettings(*settings);
    }
}

template <class T>
void Attach(XPtr<T>& panel, CXFrame* content) {
    // The member holds the panel before it is parented. Zero margins put it at the content's
    // origin; its size comes later, from LayoutPage.
    panel = new T();
    panel->SetParent(content);
    panel->SetDockType(kDockAbsolute2);
    panel->SetMarginType(0);
    panel->SetMargin(RECT{0, 0, 0, 0}, true);
}

}  // namespace

CPVHomePage::CPVHomePage() : m_observer(this, &CPVHomePage::OnEvent) {}

CPVHomePage::~CPVHomePage() = default;

HRESULT STDMETHODCALLTYPE CPVHomePage::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_CPVHomePage) {
        *object = this;
        AddRef();
        return S_OK;
    }
    return CXDockPanel::QueryInterface(iid, object);
}

// The order matters: InitControls searches by name and would find nothing before the skin's
// children are loaded. The result is that of the base call alone, so it says nothing about the
// skin.
HRESULT CPVHomePage::SetParent(CXElement* parent) {
    const HRESULT hr = CXDockPanel::SetParent(parent);
    LoadSkinElement(L"\\Viewer\\home\\homepage.xml", "homePage", this);
    InitControls();
    return hr;
}

CXFrame* CPVHomePage::Element(const wchar_t* name) const {
    CXFrame* out = nullptr;
    if (FAILED(const_cast<CPVHomePage*>(this)->FindChild(name, &out)) || !out) {
        return nullptr;
    }
    // FindChild hands out a reference, which is given back here. The caller gets a borrowed
    // pointer that lasts only while the page's tree holds the element; store it in an XPtr to keep
    // it.
    out->Release();
    return out;
}

CXButton* CPVHomePage::Button(const wchar_t* name) const {
    // Gives null both for a missing element and for one that is not a button.
    return dynamic_cast<CXButton*>(Element(name));
}

int CPVHomePage::InitControls() {
    m_dpLeft = Element(L"dpLeft");
    m_dpRight = Element(L"dpRight");
    m_dpRTopR = Element(L"dpRTopR");
    m_dpRContent = Element(L"dpRContent");
    struct {
        XPtr<CXButton>* field;
        const wchar_t* name;
    } buttons[] = {{&m_btnShowBrowse, L"btnShowBrowse"},   {&m_btnShowCollection, L"btnShowCollection"},
                   {&m_btnShowLocal, L"btnShowLocal"},     {&m_btnOpenFile, L"btnOpenFile"},
                   {&m_btnOpenFromPDF, L"btnOpenFromPDF"}, {&m_btnOpenFromDWF, L"btnOpenFromDWF"},
                   {&m_btnService, L"btnService"},         {&m_btnFeedback, L"btnFeedback"},
                   {&m_btnUpdate, L"btnUpdate"},           {&m_btnSetting, L"btnSetting"},
                   {&m_btnConvertToT3, L"btnConvertToT3"}, {&m_btnViewRectDiscern, L"btnViewRectDiscern"},
                   {&m_btnCadConvert, L"btnCadConvert"}};
    for (auto& b : buttons) {
        *b.field = Button(b.name);
        if (*b.field) {
            (*b.field)->AddEventObserver(kButtonClick, &m_observer);
        }
    }
    // The browse panel stays visible and the other two are hidden, matching the tab selected at
    // the end of this method. Without a content area no panel exists.
    if (m_dpRContent) {
        Attach(m_browse, m_dpRContent.p);
        Attach(m_local, m_dpRContent.p);
        m_local->Hide();
        Attach(m_collection, m_dpRContent.p);
        m_collection->Hide();
    }
    for (CXButton* hidden : {m_btnUpdate.p, m_btnService.p}) {
        if (hidden) {
            hidden->SetVisible(false);
        }
    }
    if (m_btnShowBrowse && m_btnShowBrowse->State != kStatePushed) {
        SelectTab(m_btnShowBrowse.p);
    }
    return 0;
}

void CPVHomePage::SelectTab(CXButton* tab) {
    // The pushed state marks the current tab, so a second click on it neither hides nor shows
    // anything again.
    if (!tab || tab->State == kStatePushed) {
        return;
    }
    if (m_currentTab) {
        m_currentTab->SetState(kStateNormal);
    }
    if (m_currentPanel) {
        m_currentPanel->Hide();
    }
    m_currentTab = tab;
    if (tab == m_btnShowBrowse.p) {
        m_currentPanel = m_browse.p;
    } else if (tab == m_btnShowCollection.p) {
        m_currentPanel = m_collection.p;
    } else {
        // A tab that is neither of the two above counts as the local one, so a fourth tab needs
        // its own branch here.
        m_currentPanel = m_local.p;
    }
    tab->SetState(kStatePushed);
    if (m_currentPanel) {
        m_currentPanel->Show();
    }
}

UINT CPVHomePage::OnEvent(int id, CXElement* sender, INT_PTR) {
    // Buttons absent from the skin are null members; a null sender would compare equal to them
    // below.
    if (id != kButtonClick || !sender) {
        return 0;
    }
    // A click can run a dialog or open a drawing, and the page might be released meanwhile. This
    // reference keeps it alive until the handler returns.
    TKeepAlive<CXFrame> keep(this);
    HWND owner = GetHwnd();
    if (sender == static_cast<CXElement*>(m_btnShowBrowse.p) ||
        sender == static_cast<CXElement*>(m_btnShowCollection.p) ||
        sender == static_cast<CXElement*>(m_btnShowLocal.p)) {
        SelectTab(dynamic_cast<CXButton*>(sender));
    } else if (sender == static_cast<CXElement*>(m_btnOpenFile.p)) {
        CPVMainFrame::GetInstance()->OpenFileByDialog();
    } else if (sender == static_cast<CXElement*>(m_btnOpenFromPDF.p)) {
        CPVMainFrame::GetInstance()->ImportPdfByDialog();
    } else if (sender == static_cast<CXElement*>(m_btnOpenFromDWF.p)) {
        CPVMainFrame::GetInstance()->ImportDwfByDialog();
    } else if (sender == static_cast<CXElement*>(m_btnFeedback.p)) {
        CPictoraSDK::GetInstance()->RequestLaunchFeedback();
    } else if (sender == static_cast<CXElement*>(m_btnSetting.p)) {
        ShowHomeSettings(CPVMainFrame::GetInstance()->m_hWnd);
    } else if (sender == static_cast<CXElement*>(m_btnConvertToT3.p)) {
        CPVMainFrame::GetInstance()->StartConvert(kConvertToT3, L"");
    } else if (sender == static_cast<CXElement*>(m_btnViewRectDiscern.p)) {
        // A cancelled dialog gives an empty list, and then nothing is opened.
        if (auto files = AskFiles(owner, kDrawingFilter, false); !files.empty()) {
            CPVMainFrame::GetInstance()->OpenFiles({files.front()}, L"viewrect");
        }
    } else if (sender == static_cast<CXElement*>(m_btnCadConvert.p)) {
        CPVMainFrame::GetInstance()->StartConvert(kConvertToPdf, L"");
    }
    return 0;
}

// The rectangles start at 0,0 because only sizes are set here; docking places the parts in the
// layout requested at the end. With no margins, a 1200 by 800 page with a left part 200 wide and a
// bar 60 high leaves a content area of 1000 by 740. The limits at 0 keep a very small window from
// giving negative sizes.
void CPVHomePage::LayoutPage(int width, int height) {
    const RECT m = GetMargin();
    const int w = std::max(0, static_cast<int>(width - m.left - m.right));
    const int h = std::max(0, static_cast<int>(height - m.top - m.bottom));
    SetRect(RECT{0, 0, w, h}, false);
    const int leftWidth = m_dpLeft ? m_dpLeft->GetWidth() : 0;
    if (m_dpLeft) {
        m_dpLeft->SetRect(RECT{0, 0, leftWidth, h}, false);
    }
    const int rightWidth = std::max(0, w - leftWidth);
    if (m_dpRight) {
        m_dpRight->SetRect(RECT{0, 0, rightWidth, h}, false);
    }
    const int topHeight = m_dpRTopR ? m_dpRTopR->GetHeight() : 0;
    if (m_dpRTopR) {
        m_dpRTopR->SetRect(RECT{0, 0, rightWidth, topHeight}, false);
    }
    const int contentHeight = std::max(0, h - topHeight);
    if (m_dpRContent) {
        m_dpRContent->SetRect(RECT{0, 0, rightWidth, contentHeight}, false);
    }
    // Hidden panels are sized too, since SelectTab shows a panel without resizing it.
    if (m_browse) {
        m_browse->SetPanelSize(rightWidth, contentHeight);
    }
    if (m_collection) {
        m_collection->SetPanelSize(rightWidth, contentHeight);
    }
    if (m_local) {
        m_local->SetPanelSize(rightWidth, contentHeight);
    }
    RequestLayout();
}

void CPVHomePage::ReloadCurrent() {
    if (m_currentPanel) {
        m_currentPanel->Reload();
    }
}

namespace {
CXElement* CreateHomePage() {
    return new CPVHomePage();
}
}  // namespace

// Call this before loading a skin that names one of these classes, since it ties each name to its
// factory.
void RegisterHomePageClasses() {
    RegisterElementClass("CPVHomePage", &CreateHomePage);
    RegisterPreviewListClasses();
    RegisterLocalFileListClasses();
    RegisterLocalDocFilesClass();
    RegisterDocFileListClasses();
    RegisterDocRecordPageClasses();
}
