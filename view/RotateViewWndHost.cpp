/*
 * Keeps the installed rotation window host in one process-wide pointer and falls back to a host
 * that opens nothing, so callers need no null test on the getter.
 */
#include "view/RotateViewWndHost.h"

#include "kithost/KitDebugLog.h"

namespace {

class CUnhostedRotateViewWnd : public IRotateViewWndHost {
public:
    XPtr<CXElement> Show(HWND, ICadViewWndBase*, ODCOLORREF, std::shared_ptr<CRotateViewBase>, int) override {
        LogDebug(L"CadView: rotate view window not available (no rotate window host installed)");
        return nullptr;
    }
    void Close(CXElement*) override {}
    CXElement* Current() override { return nullptr; }
    void SetBackgroundColor(CXElement*, ODCOLORREF) override {}
};

// The pointer is borrowed: an installed host must stay alive until it is replaced or uninstalled.
IRotateViewWndHost*& Installed() {
    static IRotateViewWndHost* host = nullptr;
    return host;
}

}  // namespace

void SetRotateViewWndHost(IRotateViewWndHost* host) {
    Installed() = host;
}

IRotateViewWndHost* GetRotateViewWndHost() {
    static CUnhostedRotateViewWnd unhosted;
    return Installed() ? Installed() : &unhosted;
}
