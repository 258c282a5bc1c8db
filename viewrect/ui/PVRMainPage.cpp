#include "viewrect/ui/PVRMainPage.h"

#include "ui/core/SkinLoader.h"
#include "viewrect/ui/PVRMainFrame.h"

CPVRMainPage::CPVRMainPage() : m_observer(this, &CPVRMainPage::OnEvent) {}

CPVRMainPage::~CPVRMainPage() = default;

CXElement* CPVRMainPage::CreateInstance() {
    return new CPVRMainPage();
}

HRESULT CPVRMainPage::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_CPVRMainPage) {
        *object = static_cast<CXElement*>(this);
        AddRef();
        return S_OK;
    }
    return CXDockPanel::QueryInterface(iid, object);
}

HRESULT CPVRMainPage::SetParent(CXElement* parent) {
    const HRESULT hr = parent ? CXDockPanel::SetParent(parent) : S_OK;
    LoadSkinElement(L"\\ViewRect\\mainpage.xml", "mainpage", this);
    return hr;
}

void CPVRMainPage::InitForDrawing(OdDbDatabasePtr database, const OdGeExtents3d& extents, OdGsLayoutHelperPtr device,
                                  const std::wstring& drawingPath, ViewRectOutputType type,
                                  WindowRectRequestFn onWindowRectRequest, FinishedFn onFinished) {
    auto manager = std::make_shared<CViewRectManager>(database, device, extents, drawingPath, L"", L"");
    Init(std::move(manager), nullptr, type, std::move(onWindowRectRequest), std::move(onFinished));
}

void CPVRMainPage::Init(std::shared_ptr<CViewRectManager> manager, std::shared_ptr<TSelectedWindowRect>,
                        ViewRectOutputType, WindowRectRequestFn onWindowRectRequest, FinishedFn onFinished) {
    m_pManager = std::move(manager);
    m_onWindowRectRequest = std::move(onWindowRectRequest);
    m_onFinished = std::move(onFinished);
}

UINT CPVRMainPage::OnEvent(int, CXElement*, INT_PTR) {
    return 0;
}

HWND CPVRMainPage::GetPaneHostWindow() const {
    return nullptr;
}
