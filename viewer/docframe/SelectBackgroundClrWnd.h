// The small popup under the tool bar's background button: four preset background colours and an
// entry for more colours. It knows no colours itself; it reports the chosen kind to its callback.
#pragma once

#include <functional>

#include "ui/controls/XButton.h"
#include "ui/windows/LayeredWindow.h"

inline constexpr IID IID_CSelectBackgroundClrWnd = np::MakeGuid("2B8E5F13-6C4A-4D97-8E21-7A3C9F0B5D62");

class CSelectBackgroundClrWnd : public CXFloatWnd {
public:
    using Callback = std::function<void(int kind)>;

    CSelectBackgroundClrWnd();
    ~CSelectBackgroundClrWnd() override;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    void GetPopupSize(SIZE* size) override;
    BOOL ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                              DWORD mapId = 0) override;

    void SetCallback(Callback callback) { m_callback = std::move(callback); }
    void SetCurrentKind(int kind) { m_kind = kind; }
    HRESULT BindControls();
    UINT OnControlEvent(int id, CXElement* sender, INT_PTR param);
    // The five entries: kinds 1 to 4, then 5 (more colours); null before the window exists.
    CXButton* GetButton(int kind) const { return kind >= 1 && kind <= 5 ? m_buttons[kind - 1].p : nullptr; }

private:
    TXEventObserverObj<CSelectBackgroundClrWnd> m_observer;
    Callback m_callback;
    int m_kind = 0;
    XPtr<CXButton> m_buttons[5];
};
