#include "ui/windows/HostedTree.h"

#include <cstdlib>

#include "platform/core/Rect.h"
#include "platform/win/WinUser.h"
#include "ui/windows/XWindow.h"

RECT FrameScreenRect(CXFrame* frame) {
    RECT r = frame->GetHostRect();
    POINT origin{r.left, r.top};
    if (HWND hwnd = frame->GetHwnd()) {
        ClientToScreen(hwnd, &origin);
    }
    return RECT{origin.x, origin.y, origin.x + (r.right - r.left), origin.y + (r.bottom - r.top)};
}

HRESULT HitTestFrameTree(CXFrame* root, POINT pt, CXFrame** out) {
    if (!out || !root) {
        return E_FAIL;
    }
    CXFrame* current = root;
    const RECT rootRect = FrameScreenRect(current);
    if (!PtInRect(&rootRect, pt) || !current->IsVisible()) {
        *out = nullptr;
        return E_FAIL;
    }
    int i = current->GetChildCount() - 1;
    while (i >= 0) {
        CXFrame* child = current->GetChild(i);
        if (child) {
            const RECT r = FrameScreenRect(child);
            if (PtInRect(&r, pt) && child->IsVisible() && !child->IsHitTestTransparent()) {
                current = child;
                i = current->GetChildCount() - 1;
                continue;
            }
        }
        --i;
    }
    current->AddRef();
    *out = current;
    return S_OK;
}

LRESULT HitTestHostNonClient(IXWindowBase& host, const RECT& wr, POINT pt, const RECT& borders,
                             BOOL& handled) {
    handled = TRUE;
    if (const LRESULT edge = HitTestSizingBorder(wr, pt, borders)) {
        return edge;
    }
    CXFrame* hit = nullptr;
    if (host.HitTest(pt, &hit) == S_OK && hit) {
        const int code = hit->GetNcHitTest();
        hit->Release();
        return code;
    }
    handled = FALSE;
    return HTCLIENT;
}

LRESULT HitTestSizingBorder(const RECT& wr, POINT pt, const RECT& b) {
    const int dL = std::abs(pt.x - wr.left), dT = std::abs(pt.y - wr.top);
    const int dR = std::abs(wr.right - pt.x), dB = std::abs(wr.bottom - pt.y);
    if (dR <= b.right && dB <= b.bottom && b.right && b.bottom) {
        return HTBOTTOMRIGHT;
    }
    if (dL <= b.left && dB <= b.bottom && b.left && b.bottom) {
        return HTBOTTOMLEFT;
    }
    if (dR <= b.right && dT <= b.top && b.right && b.top) {
        return HTTOPRIGHT;
    }
    if (dL <= b.left && dT <= b.top && b.left && b.top) {
        return HTTOPLEFT;
    }
    if (dB <= b.bottom && b.bottom) {
        return HTBOTTOM;
    }
    if (dR <= b.right && b.right) {
        return HTRIGHT;
    }
    if (dT <= b.top && b.top) {
        return HTTOP;
    }
    if (dL <= b.left && b.left) {
        return HTLEFT;
    }
    return 0;
}

void RelayoutFromFrame(CXFrame* frame) {
    CXFrame* parent = frame->GetParent();
    if (parent && parent->IsSensitiveChildSize()) {
        RelayoutFromFrame(parent);
        parent->Invalidate();
    } else {
        frame->Relayout();
    }
}

HRESULT FlushLayoutQueue(std::vector<XPtr<CXFrame>>& queue, bool& flushing, std::shared_ptr<bool> alive) {
    if (flushing) {
        return E_FAIL;
    }
    if (queue.empty()) {
        return S_OK;
    }
    flushing = true;
    std::vector<XPtr<CXFrame>> batch;
    batch.swap(queue);
    for (auto& frame : batch) {
        if (!frame || !frame->IsLayoutPending()) {
            continue;
        }
        RelayoutFromFrame(frame.p);
    }
    if (*alive) {
        flushing = false;
    }
    return S_OK;
}

bool FitRootToClient(HWND hwnd, CXFrame* root, RECT* client) {
    *client = RECT{};
    ::GetClientRect(hwnd, client);
    const RECT current = root->GetRect();
    if (EqualRect(&current, client)) {
        return false;
    }
    XPtr<CXFrame> hold = root;
    root->SetRect(*client, false);
    root->Relayout();
    ::InvalidateRect(hwnd, nullptr, TRUE);
    return true;
}

void LimitMaximizedToWorkArea(HWND hwnd, MINMAXINFO* info) {
    RECT area{};
    MONITORINFO mi;
    if (::GetMonitorInfoW(::MonitorFromWindow(hwnd, MONITOR_DEFAULTTOPRIMARY), &mi)) {
        area = mi.rcWork;
        OffsetRect(&area, -mi.rcMonitor.left, -mi.rcMonitor.top);
    } else {
        ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    }
    info->ptMaxPosition = POINT{area.left, area.top};
    info->ptMaxSize = POINT{area.right, area.bottom};
}

LRESULT DeliverPostedElementMessage(WPARAM wParam, LPARAM lParam, BOOL* handled) {
    auto* record = reinterpret_cast<PostedElementMessage*>(wParam);
    if (!record) {
        return 0;
    }
    LRESULT result = 0;
    if (record->target) {
        result = record->target->HandleMessage(record->target, record->message,
                                               static_cast<WPARAM>(record->param), lParam, handled);
    }
    if (record->deleteAfter) {
        delete record;
    }
    return result;
}

bool IsMousePress(UINT msg) {
    switch (msg) {
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_NCLBUTTONDOWN:
        case WM_NCRBUTTONDOWN:
        case WM_NCMBUTTONDOWN:
            return true;
        default:
            return false;
    }
}

bool IsReflectedNotification(UINT msg) {
    switch (msg) {
        case WM_COMMAND:
        case WM_PARENTNOTIFY:
        case WM_DRAWITEM:
        case WM_MEASUREITEM:
        case WM_COMPAREITEM:
        case WM_DELETEITEM:
        case WM_VKEYTOITEM:
        case WM_CHARTOITEM:
        case WM_HSCROLL:
        case WM_VSCROLL:
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC:
            return true;
        default:
            return false;
    }
}

void PaintDoubleBuffered(HDC dc, int width, int height, const RECT& area, const std::function<void(HDC)>& paint) {
    RECT part;
    const RECT client{0, 0, width, height};
    if (!IntersectRect(&part, &area, &client)) {
        return;
    }
    const int partWidth = part.right - part.left;
    const int partHeight = part.bottom - part.top;
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP bitmap = mem ? CreateArgbBitmap(dc, partWidth, partHeight) : nullptr;
    if (!mem || !bitmap) {
        if (bitmap) {
            DeleteObject(bitmap);
        }
        if (mem) {
            DeleteDC(mem);
        }
        return;
    }
    HGDIOBJ old = SelectObject(mem, bitmap);
    SetViewportOrgEx(mem, -part.left, -part.top, nullptr);
    paint(mem);
    SetViewportOrgEx(mem, 0, 0, nullptr);
    BitBlt(dc, part.left, part.top, partWidth, partHeight, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteObject(bitmap);
    DeleteDC(mem);
}
