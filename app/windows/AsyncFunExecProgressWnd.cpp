#include "app/windows/AsyncFunExecProgressWnd.h"

#include "ui/core/DpiScale.h"
#include "ui/draw/SDImage.h"
#include "ui/draw/XText.h"

namespace {

XPtr<CSDImage> NineGrid(const wchar_t* file, RECT tile) {
    XPtr<CSDImage> image(new CSDImage());
    image->SetDrawType(kDrawNineGrid);
    image->LoadFile(file, false, true, false);
    image->SetTileRect(tile);
    return image;
}

XPtr<CSDImage> Picture(const wchar_t* file) {
    XPtr<CSDImage> image(new CSDImage());
    image->SetDrawType(kDrawNatural);
    image->LoadFile(file, false, true, true);
    return image;
}

// A strip of the form: docked to the top with a height and a top margin.
XPtr<CXDockPanel> Row(CXFrame* parent, int height, int topMargin) {
    XPtr<CXDockPanel> row(new CXDockPanel());
    row->SetDockType(kDockTop);
    row->SetRect(RECT{0, 0, 0, height}, true);
    row->SetMargin(RECT{0, topMargin, 0, 0}, true);
    parent->AddChild(static_cast<CXFrame*>(row.p));
    return row;
}

void Place(CXFrame* frame, EDockType dockType, SIZE size, RECT margin) {
    frame->SetDockType(dockType);
    frame->SetRect(RECT{0, 0, size.cx, size.cy}, true);
    frame->SetMargin(margin, true);
}

}  // namespace

CAsyncFunExecProgressWnd::CAsyncFunExecProgressWnd()
    : m_clickObserver(this, &CAsyncFunExecProgressWnd::OnCancelClicked) {}

CAsyncFunExecProgressWnd::~CAsyncFunExecProgressWnd() {
    if (m_task) {
        m_task->ClearProgressCallback();
        m_task = nullptr;
    }
    if (Button) {
        Button->RemoveEventObserver(kButtonClick, &m_clickObserver);
    }
    Button = nullptr;
    ProgressBar = nullptr;
    HintText = nullptr;
    Root = nullptr;
}

HRESULT CAsyncFunExecProgressWnd::QueryInterface(REFIID iid, void** object) {
    if (object && iid == IID_CAsyncFunExecProgressWnd) {
        *object = static_cast<CXElement*>(this);
        AddRef();
        return S_OK;
    }
    return CQZRoutedChildWindow::QueryInterface(iid, object);
}

HRESULT CAsyncFunExecProgressWnd::Create(CXFrame* parentElement, HWND parentWindow, bool compact) {
    const TDpiScale* scale = GetDpiScale();
    m_size = compact ? SIZE{scale->ScaleValue(232), scale->ScaleValue(56)}
                     : SIZE{scale->ScaleValue(280), scale->ScaleValue(100)};
    Root = new CXDockPanel();
    Root->SetRect(RECT{0, 0, m_size.cx, m_size.cy}, false);
    Root->SetBackground(NineGrid(L"\\common\\bg_window.png", RECT{4, 4, 16, 16}).p);

    HintText = new CXStatic();
    HintText->TextDraw->Font = new CXFont();
    HintText->TextDraw->Font->Size = scale->ScaleValue(-12);
    HintText->SetColor(0x333333);
    ProgressBar = new CXProgressCtrl();
    ProgressBar->SetBackground(NineGrid(L"\\common\\bg_progress.png", RECT{4, 1, 16, 3}).p);
    ProgressBar->SetProgressImage(NineGrid(L"\\common\\progress.png", RECT{4, 1, 16, 3}).p);
    ProgressBar->SetProgress(0);
    Button = new CXButton();
    Button->AddEventObserver(kButtonClick, &m_clickObserver);

    if (compact) {
        XPtr<CXDockPanel> first = Row(Root, 28, 0);
        Place(Button, kDockRight, SIZE{24, 24}, RECT{0, 4, 4, 0});
        XPtr<CSDImage> close = Picture(L"\\common\\btn_popupclose.png");
        for (auto& icon : Button->Ico) {
            icon = close.p;
        }
        Button->SetToolTip(L"取消");
        first->AddChild(static_cast<CXFrame*>(Button.p));
        Place(HintText, kDockLeft, SIZE{80, 16}, RECT{16, 12, 0, 0});
        first->AddChild(static_cast<CXFrame*>(HintText.p));
        XPtr<CXDockPanel> second = Row(Root, 8, 6);
        Place(ProgressBar, kDockLeft, SIZE{200, 4}, RECT{16, 2, 0, 0});
        second->AddChild(static_cast<CXFrame*>(ProgressBar.p));
    } else {
        XPtr<CXDockPanel> first = Row(Root, 16, 12);
        Place(HintText, kDockCenter, SIZE{80, 16}, RECT{});
        first->AddChild(static_cast<CXFrame*>(HintText.p));
        XPtr<CXDockPanel> second = Row(Root, 8, 14);
        Place(ProgressBar, kDockCenter, SIZE{152, 4}, RECT{});
        second->AddChild(static_cast<CXFrame*>(ProgressBar.p));
        XPtr<CXDockPanel> third = Row(Root, 24, 14);
        Place(Button, kDockCenter, SIZE{80, 24}, RECT{});
        XPtr<CSDImage> grey = NineGrid(L"\\common\\btn_grey.png", RECT{4, 4, 76, 20});
        Button->Bkg[0] = grey.p;
        Button->Bkg[1] = NineGrid(L"\\common\\btn_default_hover.png", RECT{4, 4, 16, 24}).p;
        Button->Bkg[2] = NineGrid(L"\\common\\btn_default_down.png", RECT{4, 4, 16, 24}).p;
        Button->SetTextColorAll(RGB(0x1F, 0x23, 0x29));
        Button->SetTextAll(L"取消");
        third->AddChild(static_cast<CXFrame*>(Button.p));
    }

    const HRESULT hr = CreateHostWindow(parentElement, parentWindow);
    if (FAILED(hr)) {
        return hr;
    }
    SetRect(RECT{0, 0, m_size.cx, m_size.cy}, false);
    SetRootFrame(Root);
    if (!parentElement && m_hWnd) {
        ::MoveWindow(m_hWnd, 0, 0, m_size.cx, m_size.cy, TRUE);
    }
    Root->SetRect(RECT{0, 0, m_size.cx, m_size.cy}, false);
    Root->Relayout();
    return S_OK;
}

void CAsyncFunExecProgressWnd::CenterInParent() {
    HWND parent = m_hWnd ? ::GetParent(m_hWnd) : nullptr;
    if (!parent) {
        return;
    }
    RECT client{};
    ::GetClientRect(parent, &client);
    const int x = (client.right - client.left - m_size.cx) / 2;
    const int y = (client.bottom - client.top - m_size.cy) / 2;
    ::MoveWindow(m_hWnd, x, y, m_size.cx, m_size.cy, TRUE);
}

void CAsyncFunExecProgressWnd::ShowForTask(const std::wstring& hint, CAsyncFunctionBase* task) {
    m_task = task;
    if (task) {
        XPtr<CXProgressCtrl> bar = ProgressBar;
        task->SetProgressCallback([bar](float fraction) {
            if (bar) {
                bar->SetProgress(fraction);
                bar->Invalidate();
            }
        });
    }
    if (HintText) {
        HintText->SetText(hint);
        const SIZE size = HintText->GetDesiredSize();
        HintText->SetRect(RECT{0, 0, size.cx, size.cy}, false);
        if (CXFrame* parent = HintText->GetParent()) {
            parent->Relayout();
            parent->Invalidate();
        }
    }
    if (m_hWnd && !::IsWindowVisible(m_hWnd)) {
        SetVisible(true);
        ::ShowWindow(m_hWnd, SW_SHOW);
    }
}

UINT CAsyncFunExecProgressWnd::OnCancelClicked(int id, CXElement* sender, INT_PTR) {
    if (id != kButtonClick || !sender || sender != static_cast<CXElement*>(Button.p) || !m_task) {
        return 0;
    }
    // The task may tear this window (and itself) down while it answers.
    TKeepAlive<CXElement> keep(this);
    CAsyncFunctionBase* task = m_task;
    const bool agreed = task->QueryCancel();
    if (!IsAsyncFunctionAlive(task)) {
        return 0;
    }
    task->SetCancelFlag(agreed);
    if (agreed && task->HasOwner()) {
        task->NotifyOwner(kAsyncCancelled);
    }
    return 0;
}

void CAsyncFunExecProgressWnd::DetachTask() {
    if (m_hWnd && ::IsWindow(m_hWnd)) {
        ::ShowWindow(m_hWnd, SW_HIDE);
    }
    if (m_task) {
        if (IsAsyncFunctionAlive(m_task)) {
            m_task->ClearProgressCallback();
        }
        m_task = nullptr;
    }
}
