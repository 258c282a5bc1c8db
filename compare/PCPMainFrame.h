// The compare work mode's top-level window: title bar, tool bar (colour settings, base-point correction
// and restore, a row per drawing with its check box, colour swatch and name), the loading panel and the
// compare viewer. It keeps its placement in the compare settings, starts the comparison after its first
// layout and ends the message loop when closed.
#pragma once

#include <memory>

#include "app/CompareParam.h"
#include "compare/PCPCompareViewer.h"
#include "ui/controls/XAnimation.h"
#include "ui/controls/XButton.h"
#include "ui/controls/XCheckBox.h"
#include "ui/controls/XStatic.h"
#include "ui/windows/XWindow.h"

inline constexpr IID IID_CPCPMainFrame = np::MakeGuid("F7892E87-5791-4535-ADDB-8992D76DEA52");

class CPCPMainFrame : public CXWindow {
public:
    static CPCPMainFrame* GetInstance();
    static CPCPMainFrame* PeekInstance();
    // Hides and destroys the window and the singleton (the work mode's end).
    static void DestroyInstance();

    CPCPMainFrame();
    ~CPCPMainFrame() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    const wchar_t* GetWndClassName() override { return L"NorvoCadCompare_Cls_Qev"; }
    BOOL ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                              DWORD mapId = 0) override;

    void Show(std::shared_ptr<TCadCompareParam> param);
    void OnCompareProgress(PCPCompareProgress progress);
    void RefreshColorButtons();
    void Layout(int width, int height);

    CPCPCompareViewer* GetViewer() const { return m_viewer.p; }
    CXFrame* GetElement(const wchar_t* name) const;
    bool IsClosing() const { return m_closing != 0; }

    // The skin events, callable by tests as a click would.
    void OnCloseClicked();
    void OnCorrectBasePtClicked();
    void OnCheckChanged(int which);
    void OnCadColorClicked(int which);
    void OnSetColorClicked();

private:
    void OnCreate();
    UINT OnEvent(int id, CXElement* sender, INT_PTR param);
    void OnSize(UINT type, int width, int height);
    void OnPlacementSettled(bool maximised, int width, int height);
    void FirstLayout(int width, int height);
    void StartCompare();
    void StartCompareWhenReady();
    void ShowLoadText(const wchar_t* text);
    void ShowName(int which);

    XPtr<CXFrame> m_dpTitle, m_dpTool, m_dpViewRegion, m_dpLoading;
    XPtr<CPCPCompareViewer> m_viewer;
    XPtr<CXButton> m_btnCloseWnd, m_btnMaxWnd, m_btnRestoreWnd, m_btnMinWnd;
    XPtr<CXFrame> m_dpTButtons, m_dpTBLeft;
    XPtr<CXButton> m_btnSetColor, m_btnCorrectBasePt, m_btnRestoreBasePt;
    XPtr<CXFrame> m_dpCadFileSwitch, m_dpCad1;
    XPtr<CXCheckBox> m_ckCadFile1;
    XPtr<CXButton> m_btnCad1Color;
    XPtr<CXFrame> m_dpCadFile1;
    XPtr<CXStatic> m_stCadFile1;
    XPtr<CXFrame> m_dpCad2;
    XPtr<CXCheckBox> m_ckCadFile2;
    XPtr<CXButton> m_btnCad2Color;
    XPtr<CXFrame> m_dpCadFile2;
    XPtr<CXStatic> m_stCadFile2;
    XPtr<CXAnimation> m_aniLoading;
    XPtr<CXStatic> m_stLoadDesc;
    int m_closing = 0;
    UINT_PTR m_placementTimer = 0;
    int m_shown = 0;
    int m_started = 0;
    int m_laidOut = 0;
    std::shared_ptr<TCadCompareParam> m_param;
    TXEventObserverObj<CPCPMainFrame> m_observer;
};

// Creates the singleton when needed, stores the block, creates and places the window, and starts the
// first layout or the comparison.
void ShowCompareMainFrame(std::shared_ptr<TCadCompareParam> param);
void RegisterCompareWindowClasses();
