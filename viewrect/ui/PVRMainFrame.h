#pragma once
// The modal window in which the user recognises the drawing frames of the drawing shown in a view and
// prints or exports them one frame per page. The window itself is thin: its shadow, caption and close
// button, and one page that does the work. It passes two things on to the view: the page's request for
// a window rectangle (the window ends with 4 and the view reopens it with the same manager) and the
// result of a finished output (the success box is shown once the window has gone).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/db/DbDatabase.h"
#include "kit/ge/GeExtents3d.h"
#include "kit/render/GsLayoutHelper.h"
#include "kithost/CadViewDeviceHost.h"
#include "ui/windows/XWindow.h"
#include "viewrect/output/ViewRectManager.h"

class CPVRMainPage;

inline constexpr IID IID_CPVRMainFrame = np::MakeGuid("3C7A91E4-2F58-4B0D-A6E3-91D54C08B7A2");

// The window's modal results: closed (close button, output finished or cancelled) and ended so that the
// user can pick a window rectangle in the view.
inline constexpr int kVRFrameClosed = 1;
inline constexpr int kVRFrameRectRequest = 4;

struct TViewRectOutputResult {
    ViewRectOutputType type = vr_none;
    std::wstring title;    // the product name
    std::wstring message;  // "CAD转PDF文件成功" / "CAD转图片文件成功" / empty
    std::vector<std::wstring> files;
    int kind = 0;  // the export-success box's kind: 2 PDF, 1 images, 0 print
};

using ViewRectWindowCallback = std::function<void(std::shared_ptr<CViewRectManager>, ViewRectOutputType)>;

class CPVRMainFrame : public CXWindow {
public:
    CPVRMainFrame();
    ~CPVRMainFrame() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    const wchar_t* GetWndClassName() override { return L"QZCadViewRect_Cls"; }
    BOOL ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                              DWORD mapId = 0) override;

    // A new manager for the drawing; the tab of type opens first. Returns the modal result.
    static int ShowForDrawing(HWND owner, const std::wstring& title, OdDbDatabasePtr database,
                              OdGsLayoutHelperPtr device, const OdGeExtents3d& extents,
                              const std::wstring& drawingPath, ViewRectWindowCallback onView,
                              ViewRectOutputType type);
    // The manager of an earlier window and the rectangle the user picked since (may be empty).
    static int ShowForWindowRect(HWND owner, const std::wstring& title,
                                 std::shared_ptr<CViewRectManager> manager,
                                 std::shared_ptr<TSelectedWindowRect> rect, ViewRectWindowCallback onView,
                                 ViewRectOutputType type);
    // The export-success box of a finished output that wrote files; nothing without files.
    static void ShowOutputResult(HWND owner, std::shared_ptr<TViewRectOutputResult> result);

    // The page's callbacks.
    void OnWindowRectRequest(std::shared_ptr<CViewRectManager> manager, ViewRectOutputType type);
    void OnOutputFinished(std::shared_ptr<TViewRectOutputResult> result);

    CPVRMainPage* Page() const { return m_pPage.p; }
    CXFrame* CloseButton() const { return btnCloseWnd.p; }
    HWND Owner() const { return m_owner; }

    // Runs once the window is modal (tests drive the window from inside its loop); one action per run.
    static void OnNextModalRun(std::function<void(CPVRMainFrame*)> action);

private:
    UINT OnEvent(int id, CXElement* sender, INT_PTR param);
    void OnCreate();
    // Steps shared by both ways in: the window made, shadowed, created, placed and its page started by
    // start, then run modally.
    static int Run(HWND owner, const std::wstring& title, ViewRectWindowCallback onView,
                   const std::function<void(CPVRMainFrame*)>& start);
    // The rectangle the skin gives the window (it is centred over the owner by the modal run).
    void MoveToSkinRect();

    TXEventObserverObj<CPVRMainFrame> m_observer;
    HWND m_owner = nullptr;
    std::wstring m_title;
    XPtr<CXFrame> dpTitle;
    XPtr<CXFrame> btnCloseWnd;
    XPtr<CXFrame> dpContent;
    XPtr<CPVRMainPage> m_pPage;
    ViewRectWindowCallback m_onViewCallback;
    std::shared_ptr<TViewRectOutputResult> m_pendingResult;
};
