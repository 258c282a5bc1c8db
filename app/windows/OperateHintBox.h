// The operation-result hint of the drawing view: a one-line text with a success, warning or error
// badge that shows for three seconds near the view's top-right corner. One hint at a time: a new hint
// or a click removes the current one at once.
#pragma once

#include <string>

#include "app/ConfigMgrBase.h"
#include "ui/windows/LayeredWindow.h"

inline constexpr IID IID_COperateHintBox = np::MakeGuid("8E21F4A7-3B60-4C9D-A5E1-0F7D29B6C413");

// The hint's own timer.
inline constexpr UINT_PTR kHintTimerId = 20001;
inline constexpr int kHintTimeoutMs = 3000;

// A point in screen pixels as the hint takes it: x in the low, y in the high 32 bits.
inline unsigned long long PackHintPoint(int x, int y) {
    return static_cast<unsigned long long>(static_cast<unsigned int>(x)) |
           (static_cast<unsigned long long>(static_cast<unsigned int>(y)) << 32);
}

class COperateHintBox : public CXFloatWnd {
public:
    COperateHintBox();
    ~COperateHintBox() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    // A class of its own, so that a desktop try can wait for the hint to come and go.
    const wchar_t* GetWndClassName() override { return L"QZQJ_OperateHintBox_Cls"; }
    // A hint stays when it loses the focus.
    LRESULT OnKillFocus(UINT msg, HWND gaining, LPARAM lParam, BOOL* handled) override;
    // The label's desired size plus the spacing, scaled.
    void GetPopupSize(SIZE* size) override;
    BOOL ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                              DWORD mapId = 0) override;

    // Closes the current hint and shows a new one centred on the point; kind 1 warning, 2 error,
    // anything else success.
    static HRESULT Show(HWND parent, const std::wstring& text, unsigned long long centre, int kind);
    // Hides the current hint and queues its deletion; nothing when there is none. (The float window's own
    // Close hides one popup.)
    static void CloseCurrent();
    // The hint now showing, or null.
    static COperateHintBox* Current();
    // The size a hint will have for a text and spacing, for callers that place it.
    static SIZE MeasureSize(const std::wstring& text, int spacingX, int spacingY);
    static const wchar_t* BadgeFile(int kind);

    XPtr<CXFrame> DpRoot, DpIcon, StTipText;
    std::wstring Text;
    int TimeoutMs = kHintTimeoutMs;
    int SpacingX = 0;
    int SpacingY = 0;

private:
    UINT OnRootEvent(int id, CXElement* sender, INT_PTR param);
    void End();

    TXEventObserverObj<COperateHintBox> m_observer;
};

// A plain timed text balloon; created by name through the class registry ("CBallonMsgWnd").
class CBallonMsgWnd : public CXFloatWnd, public CSingletonBase<CBallonMsgWnd> {
public:
    CBallonMsgWnd();
    ~CBallonMsgWnd() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    LRESULT OnKillFocus(UINT msg, HWND gaining, LPARAM lParam, BOOL* handled) override;
    void GetPopupSize(SIZE* size) override;
    BOOL ProcessWindowMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result,
                              DWORD mapId = 0) override;

    XPtr<CXFrame> TipText;
    std::wstring Text;
    int TimeoutMs = kHintTimeoutMs;
    int SpacingX = 0;
    int SpacingY = 0;
};
