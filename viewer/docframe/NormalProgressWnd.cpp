#include "viewer/docframe/NormalProgressWnd.h"

#include "app/windows/ShellHelpers.h"
#include "ui/core/DpiScale.h"

namespace {

constexpr int kWidth = 248;
constexpr int kHeight = 40;
constexpr int kRowHeight = 24;
constexpr int kTextWidth = 64;
constexpr int kBarWidth = 120;
constexpr int kBarHeight = 4;
constexpr int kGap = 16;
constexpr int kCloseSize = 24;

int Scaled(int value) {
    return GetDpiScale()->ScaleValue(value);
}

// The popup as the document panels see it; the popup lives as long as the adapter.
class COpeningPopup : public ICadProgressPopup {
public:
    explicit COpeningPopup(CXFrame* host) : m_wnd(new CNormalProgressWnd()) {
        m_wnd->CreateHostWindow(host, host ? host->GetHwnd() : nullptr);
        const int w = Scaled(kWidth), h = Scaled(kHeight);
        const int hostW = host ? host->GetWidth() : w;
        const int hostH = host ? host->GetHeight() : h;
        m_wnd->SetDockType(kDockAbsolute2);
        m_wnd->SetMarginType(0);
        m_wnd->SetMargin(RECT{(hostW - w) / 2, (hostH - h) / 2, 0, 0}, false);
        m_wnd->SetVisible(false);
    }
    ~COpeningPopup() override {
        m_wnd->SetVisible(false);
        if (CXFrame* parent = m_wnd->GetParent()) {
            parent->RemoveChild(m_wnd.p);
        }
        m_wnd->DestroyChildren();
    }
    SIZE GetSize() const override { return SIZE{m_wnd->GetWidth(), m_wnd->GetHeight()}; }
    void SetText(const std::wstring& text) override { m_text = text; }
    void SetProgress(double fraction) override {
        if (CXProgressCtrl* bar = m_wnd->GetProgressCtrl()) {
            bar->SetProgress(static_cast<float>(fraction));
            bar->Invalidate();
        }
    }
    double GetProgress() const override {
        CXProgressCtrl* bar = m_wnd->GetProgressCtrl();
        return bar ? bar->GetProgress() : 0.0;
    }
    void Show(std::function<void()> onClose) override { m_wnd->Show(m_text, std::move(onClose)); }
    void Hide() override {
        m_wnd->SetVisible(false);
        m_wnd->ClearCloseCallback();
    }
    bool IsShown() const override { return m_wnd->IsVisible(); }

private:
    XPtr<CNormalProgressWnd> m_wnd;
    std::wstring m_text = L"正在打开";
};

}  // namespace

std::shared_ptr<ICadProgressPopup> CreateOpeningPopup(CXFrame* host) {
    return std::make_shared<COpeningPopup>(host);
}

CNormalProgressWnd::CNormalProgressWnd() : m_observer(this, &CNormalProgressWnd::OnClick) {}

CNormalProgressWnd::~CNormalProgressWnd() {
    if (m_closeButton) {
        m_closeButton->RemoveEventObserver(kButtonClick, &m_observer);
    }
    m_onClose = nullptr;
}

HRESULT CNormalProgressWnd::CreateHostWindow(CXFrame* parentFrame, HWND parentWindow) {
    const int w = Scaled(kWidth), h = Scaled(kHeight), row = Scaled(kRowHeight);
    SetRect(RECT{0, 0, w, h}, false);

    m_root = new CXDockPanel();
    m_root->SetParent(this);
    m_root->SetDockType(kDockTop);
    m_root->SetRect(RECT{0, 0, w, h}, false);
    m_root->SetBackground(SkinImage(L"\\common\\bg_window.png", kDrawNineGrid, RECT{4, 4, 16, 16}).p);

    XPtr<CXDockPanel> rowPanel(new CXDockPanel());
    rowPanel->SetParent(m_root.p);
    rowPanel->SetDockType(kDockTop);
    rowPanel->SetRect(RECT{0, 0, w, row}, false);
    rowPanel->SetMargin(RECT{0, (h - row) / 2, 0, 0}, false);

    XPtr<CXDockPanel> textArea(new CXDockPanel());
    textArea->SetParent(rowPanel.p);
    textArea->SetDockType(kDockLeft);
    textArea->SetRect(RECT{0, 0, Scaled(kTextWidth), row}, false);

    m_label = new CXStatic();
    m_label->SetParent(textArea.p);
    m_label->SetDockType(kDockRight);
    m_label->SetMarginType(2);
    m_label->SetColor(RGB(51, 51, 51));
    m_label->SetNormalColor(RGB(51, 51, 51));
    m_label->SetText(L"正在打开");
    const SIZE text = m_label->GetDesiredSize();
    m_label->SetRect(RECT{0, 0, text.cx, text.cy}, false);

    const int barW = Scaled(kBarWidth), barH = Scaled(kBarHeight);
    m_progress = new CXProgressCtrl();
    m_progress->SetParent(rowPanel.p);
    m_progress->SetDockType(kDockLeft);
    m_progress->SetRect(RECT{0, 0, barW, barH}, false);
    const int top = (row - barH) / 2;
    m_progress->SetMargin(RECT{Scaled(kGap), top, 0, row - top - barH}, false);
    m_progress->SetBackground(SkinImage(L"\\common\\bg_progress.png", kDrawNineGrid, RECT{4, 1, 16, 3}).p);
    m_progress->SetProgressImage(SkinImage(L"\\common\\progress.png", kDrawNineGrid, RECT{4, 1, 16, 3}).p);
    m_progress->SetProgress(0.0f);

    m_closeButton = new CXButton();
    m_closeButton->SetParent(rowPanel.p);
    m_closeButton->SetDockType(kDockLeft);
    m_closeButton->SetRect(RECT{0, 0, Scaled(kCloseSize), Scaled(kCloseSize)}, false);
    m_closeButton->SetMargin(RECT{Scaled(kGap), 0, 0, 0}, false);
    m_closeButton->Ico[kStateNormal] = SkinImage(L"\\common\\btn_popupclose.png");
    m_closeButton->Bkg[kStateHover] =
        SkinImage(L"\\common\\bg_ic_hover.png", kDrawNineGrid, RECT{4, 4, 16, 16});
    m_closeButton->Ico[kStateHover] = SkinImage(L"\\common\\btn_popupclose.png");
    m_closeButton->Bkg[kStatePressed] =
        SkinImage(L"\\common\\bg_ic_selected.png", kDrawNineGrid, RECT{4, 4, 16, 16});
    m_closeButton->Ico[kStatePressed] = SkinImage(L"\\common\\btn_popupclose.png");
    m_closeButton->AddEventObserver(kButtonClick, &m_observer);

    return CQZChildWindow::CreateHostWindow(parentFrame, parentWindow);
}

void CNormalProgressWnd::Show(const std::wstring& text, std::function<void()> onClose) {
    m_onClose = std::move(onClose);
    if (m_label) {
        m_label->SetText(text);
        const SIZE size = m_label->GetDesiredSize();
        m_label->SetRect(RECT{0, 0, size.cx, size.cy}, false);
        if (CXFrame* parent = m_label->GetParent()) {
            parent->RequestLayout();
            parent->Invalidate();
        }
    }
    if (!IsVisible()) {
        SetVisible(true);
    }
}

UINT CNormalProgressWnd::OnClick(int id, CXElement* sender, INT_PTR) {
    if (id == kButtonClick && sender == static_cast<CXElement*>(m_closeButton.p) && m_onClose) {
        auto callback = m_onClose;
        callback();
    }
    return 0;
}
