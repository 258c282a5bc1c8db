// The prompt bar at the top of a drawing view: one line of text the running tool writes, centred in a
// white strip; a longer text is cut equally at both ends.
#pragma once

#include <string>

#include "ui/controls/XStatic.h"
#include "ui/core/XDockPanel.h"
#include "ui/windows/QZChildWindow.h"

inline constexpr IID IID_CViewOperateHint = np::MakeGuid("2F6A3C51-8B0E-4F7A-9D2C-5E1B7A4C9D30");

// The arrow over an overlay: no tool cursor ever shows there.
bool ApplyOverlayCursorRule(CQZChildWindow* overlay, UINT msg, LRESULT& result);

class CViewOperateHint : public CQZChildWindow {
public:
    CViewOperateHint();
    ~CViewOperateHint() override;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    HRESULT CreateHostWindow(CXFrame* parentFrame, HWND parentWindow) override;
    BOOL ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                              DWORD mapId = 0) override;

    HRESULT SetHintText(const std::wstring& text);
    CXStatic* GetLabel() const { return m_label.p; }

private:
    XPtr<CXDockPanel> m_root;
    XPtr<CXStatic> m_label;
};
