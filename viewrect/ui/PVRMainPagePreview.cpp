// The preview region of the frame page: the state of recognition, one frame at a time as the current
// output would produce it, paging, a typed page number and the removal of a frame.
#include <algorithm>
#include <cerrno>
#include <cwchar>
#include <string>

#include "output/CadPrintGpBitmap.h"
#include "platform/win/WinUser.h"
#include "ui/draw/GpImage.h"
#include "ui/services/UITask.h"
#include "viewrect/kernel/ViewRectDiscernKernel.h"
#include "viewrect/ui/PVRMainPage.h"

namespace {

// Margin around the rendered paper, in pixels at 100 %.
constexpr int kPreviewMargin = 8;

std::wstring PageCounter(int page, int count) {
    return std::to_wstring(page) + L"/" + std::to_wstring(count);
}

}  // namespace

// Counts the frames of the previewed output's kernel and falls back to the manager's kernel while
// nothing is previewed. Without a kernel the answer is 0.
int CPVRMainPage::FrameCount() const {
    const std::shared_ptr<CViewRectOutput> output = PreviewedOutput();
    const std::shared_ptr<CViewRectDiscernKernel>& kernel =
        output ? output->GetKernel() : (m_pManager ? m_pManager->GetKernel() : nullptr);
    return kernel ? static_cast<int>(kernel->GetViewRectCount()) : 0;
}

std::shared_ptr<CViewRectOutput> CPVRMainPage::PreviewedOutput() const {
    return m_pPreviewContext ? m_pPreviewContext->output : nullptr;
}

// A timer set by MakePreviewImage may still hold a share of the context, and clearing page makes
// that timer do nothing when it fires. The callback holds a bare page pointer, so it is taken out
// before the reference to the output is released.
void CPVRMainPage::DropPreviewContext() {
    if (!m_pPreviewContext) {
        return;
    }
    m_pPreviewContext->page = nullptr;
    if (m_pPreviewContext->output) {
        m_pPreviewContext->output->SetPreviewChangedCallback(nullptr);
        m_pPreviewContext->output.reset();
    }
    m_pPreviewContext.reset();
}

// Leaves one of the three recognition panes visible in place of the preview. Output is disabled
// here, and UpdatePreviewRegion enables it again once there are frames and an output.
void CPVRMainPage::ShowDiscernState(CXFrame* shown) {
    EnableFrame(btnOutput.p, false);
    ShowFrame(dpPRPreviewFrame.p, false);
    ShowFrame(dpPRDiscern.p, true);
    for (CXFrame* state : {dpPRDStart.p, dpPRDRunning.p, dpPRDEmpty.p}) {
        ShowFrame(state, state == shown);
    }
}

// Picks what the region shows from the manager's recognition state: the running animation, the
// start pane, the empty pane or the preview. A state other than none, running or finished changes
// nothing.
void CPVRMainPage::UpdatePreviewRegion() {
    if (!m_pManager) {
        return;
    }
    const int state = m_pManager->GetDiscernState();
    if (state == vrds_running) {
        ShowDiscernState(dpPRDRunning.p);
        if (aniPRDRunning && !aniPRDRunning->IsRunning()) {
            aniPRDRunning->Start(100, -1);
        }
        return;
    }
    if (state != vrds_none && state != vrds_finished) {
        return;
    }
    if (aniPRDRunning && aniPRDRunning->IsRunning()) {
        aniPRDRunning->Stop();
    }
    if (state == vrds_none) {
        ShowDiscernState(dpPRDStart.p);
        return;
    }
    const std::shared_ptr<CViewRectDiscernKernel>& kernel = m_pManager->GetKernel();
    const std::size_t count = kernel ? kernel->GetViewRectCount() : 0;
    // Two counts tell an empty result from an emptied list. Four recognised frames, all removed,
    // give 0 here and a nonzero GetDiscernCount, so the start pane returns; 0 for both shows the
    // empty pane.
    if (count == 0) {
        if (kernel && kernel->GetDiscernCount() != 0) {
            // Every frame was removed: the user may recognise again or restore the list.
            ShowDiscernState(dpPRDStart.p);
            if (btnGlobalDiscern) {
                btnGlobalDiscern->SetState(kStateNormal);
            }
            if (btnRectDiscern) {
                btnRectDiscern->SetState(kStateNormal);
            }
        } else {
            ShowDiscernState(dpPRDEmpty.p);
        }
        return;
    }
    for (CXFrame* frame : {dpPRDiscern.p, dpPRDRunning.p, dpPRDStart.p, dpPRDEmpty.p}) {
        ShowFrame(frame, false);
    }
    ShowFrame(dpPRPreviewFrame.p, true);
    // The old context goes before the new callback is set. Both may refer to the same output, and
    // dropping it afterwards would wipe out the callback just installed.
    DropPreviewContext();
    const std::shared_ptr<CViewRectOutput>& output = m_pManager->GetCurrentOutput();
    auto context = std::make_shared<TPreviewContext>();
    context->page = this;
    context->output = output;
    m_pPreviewContext = context;
    // Without a current output the context holds none: the counter reads 0/n and no image is
    // rendered.
    if (output) {
        CPVRMainPage* self = this;
        // The output belongs to the manager, which outlives the page: the page takes the callback
        // out again whenever it lets the context go.
        output->SetPreviewChangedCallback([self] { self->OnPreviewChanged(); });
        if (btnOutput) {
            btnOutput->SetTextAll(output->GetOutputName());
            btnOutput->SetEnable(true);
        }
    }
    UpdatePageNum();
    MakePreviewImage();
}

// page counts from 1. With three frames, page 1 turns off first and prior, page 2 leaves all four
// buttons on, and page 3 turns off next and last. With no frames the controls keep their state.
void CPVRMainPage::SetPagingEnabled(int page, int count) {
    if (count == 1) {
        for (CXFrame* button : {btnFirstPage.p, btnPriorPage.p, btnNextPage.p, btnLastPage.p}) {
            EnableFrame(button, false);
        }
        EnableFrame(dpPageNum.p, false);
        return;
    }
    if (count < 2) {
        return;
    }
    EnableFrame(dpPageNum.p, true);
    EnableFrame(btnFirstPage.p, page != 1);
    EnableFrame(btnPriorPage.p, page != 1);
    EnableFrame(btnNextPage.p, page != count);
    EnableFrame(btnLastPage.p, page != count);
}

// Reads the position back from the output, so it must follow a change of index: index 2 of five
// frames shows 3/5. It also closes the edit.
void CPVRMainPage::UpdatePageNum() {
    const std::shared_ptr<CViewRectOutput> output = PreviewedOutput();
    const int n = FrameCount();
    const int p = n > 0 && output ? output->GetCurIndex() + 1 : 0;
    SetLabel(stPageNum.p, PageCounter(p, n));
    if (edPageNum) {
        edPageNum->SetText(std::to_wstring(p));
        edPageNum->SetVisible(false);
    }
    ShowFrame(stPageNum.p, true);
    SetPagingEnabled(p, n);
}

void CPVRMainPage::ShowHint(const wchar_t* text) {
    SetLabel(stMakePreviewHint.p, text);
    ShowFrame(stMakePreviewHint.p, true);
}

// The timer keeps the context alive but not the page, so it compares context->page before it calls
// into the page. This relies on the page dropping its context before it is destroyed.
void CPVRMainPage::MakePreviewImage() {
    ShowFrame(dpPRPPaper.p, false);
    ShowHint(L"生成中...");
    // Deferred so the hint is painted before the frame renders.
    CPVRMainPage* self = this;
    std::shared_ptr<TPreviewContext> context = m_pPreviewContext;
    SetUITimeout(10, [self, context] {
        if (context && context->page == self) {
            self->OnMakePreviewImage(context);
        }
    });
}

void CPVRMainPage::OnMakePreviewImage(const std::shared_ptr<TPreviewContext>& context) {
    // Checked again because the timer fires later, when the last frame may be gone.
    if (!context || context->page != this || !context->output || !context->output->GetKernel() ||
        context->output->GetKernel()->GetViewRectCount() == 0) {
        return;
    }
    TKeepAlive<CXElement> keep(this);
    const int margin = GetDpiScale()->ScaleValue(kPreviewMargin);
    CXFrame* area = dpPRPreview ? dpPRPreview->GetParent() : nullptr;
    // The space is that of the parent of dpPRPreview less the margin on both sides: 816 pixels at
    // 100 % leave 800. With no room left the render is skipped, and the null image brings up the
    // failure text.
    const int width = area ? area->GetWidth() - 2 * margin : 0;
    const int height = area ? area->GetHeight() - 2 * margin : 0;
    std::shared_ptr<CCadPrintGpBitmap> image;
    if (width > 0 && height > 0) {
        image = context->output->GetPreview(width, height);
    }
    ShowPreviewImage(std::move(image));
}

void CPVRMainPage::ShowPreviewImage(std::shared_ptr<CCadPrintGpBitmap> image) {
    // The frame draws from a bare pointer obtained from the previous image, so it is detached
    // before the assignment below can release that image.
    if (dpPRPImage) {
        dpPRPImage->SetBackground(nullptr);
    }
    m_pPreviewImage = std::move(image);
    CGpImage* drawable = m_pPreviewImage ? m_pPreviewImage->element() : nullptr;
    if (!m_pPreviewImage || !drawable || !dpPRPPaper || !dpPRPImage || !dpPRPreview) {
        ShowFrame(dpPRPPaper.p, false);
        ShowHint(L"生成预览图失败！");
        return;
    }
    // The paper is centred: 600 pixels in an area of 800 start at 100. The picture then stands
    // inside the paper at the image's own origin.
    const RECT own = dpPRPreview->GetRect();
    const int areaW = own.right - own.left;
    const int areaH = own.bottom - own.top;
    const int paperW = m_pPreviewImage->pageSize.cx;
    const int paperH = m_pPreviewImage->pageSize.cy;
    // Absolutely placed frames stand at their margins.
    dpPRPPaper->SetMargin(RECT{(areaW - paperW) / 2, (areaH - paperH) / 2, 0, 0}, false);
    dpPRPPaper->SetRect(RECT{0, 0, paperW, paperH}, false);
    const SIZE imageSize = drawable->GetSize();
    dpPRPImage->SetMargin(RECT{m_pPreviewImage->origin.x, m_pPreviewImage->origin.y, 0, 0}, false);
    dpPRPImage->SetRect(RECT{0, 0, static_cast<int>(imageSize.cx), static_cast<int>(imageSize.cy)}, false);
    dpPRPImage->SetBackground(drawable);
    ShowFrame(stMakePreviewHint.p, false);
    ShowFrame(dpPRPPaper.p, true);
    dpPRPreview->Relayout();
    dpPRPreview->Invalidate();
}

void CPVRMainPage::OnPreviewChanged() {
    MakePreviewImage();
}

// index counts from 0 and is passed on unchecked, so the caller must keep it within the frames.
void CPVRMainPage::Page(int index) {
    const std::shared_ptr<CViewRectOutput> output = PreviewedOutput();
    if (!output || index == output->GetCurIndex()) {
        return;
    }
    output->SetCurIndex(index);
    UpdatePageNum();
    MakePreviewImage();
}

// Deleting the third of three frames moves the index from 2 to 1, and the counter then reads 2/2.
// Once no frame is left, UpdatePreviewRegion chooses the pane to show instead.
void CPVRMainPage::OnDelPage() {
    const std::shared_ptr<CViewRectOutput> output = PreviewedOutput();
    const std::shared_ptr<CViewRectDiscernKernel> kernel = output ? output->GetKernel() : nullptr;
    if (!kernel || kernel->GetViewRectCount() == 0) {
        return;
    }
    // The output moves its index back on the kernel's event when the last page went.
    kernel->RemoveViewRect(static_cast<unsigned>(output->GetCurIndex()));
    if (kernel->GetViewRectCount() > 0) {
        UpdatePageNum();
        MakePreviewImage();
    } else {
        UpdatePreviewRegion();
    }
}

void CPVRMainPage::OnPageNumPressed() {
    if (!edPageNum || edPageNum->HasFocus()) {
        return;
    }
    ShowFrame(stPageNum.p, false);
    edPageNum->SetVisible(true);
    edPageNum->SetFocus(true);
    // The caret lands where the user pressed.
    const HWND edit = edPageNum->GetChildHwnd();
    // The press is posted, so the edit handles it after this event. The cast to WORD keeps the
    // sign of a coordinate left of or above the edit: -2 travels as 0xFFFE.
    POINT point{};
    if (edit && ::GetCursorPos(&point) && ::ScreenToClient(edit, &point)) {
        ::PostMessageW(edit, WM_LBUTTONDOWN, MK_LBUTTON,
                       MAKELPARAM(static_cast<WORD>(point.x), static_cast<WORD>(point.y)));
    }
}

// Returns true when the character was taken; clearing Char and setting Handled keep it out of the
// edit. Digits and backspace go through, and Enter commits.
bool CPVRMainPage::OnPageNumChar(TXEditChar* input) {
    if (!input || !input->Char) {
        return false;
    }
    if (::GetKeyState(VK_CONTROL) < 0) {
        // Shortcuts (copy, paste, select all) pass untouched and commit nothing.
        return false;
    }
    const unsigned long long ch = *input->Char;
    if (ch == L'\r' || ch == L'\n') {
        *input->Char = 0;
        input->Handled = TRUE;
        OnPageNumEdited();
        return true;
    }
    if ((ch >= L'0' && ch <= L'9') || ch == L'\b') {
        return false;
    }
    *input->Char = 0;
    input->Handled = TRUE;
    return true;
}

// Commits the typed number. While the edit has the focus, as on Enter, it stays open; otherwise
// the label takes its place again.
void CPVRMainPage::OnPageNumEdited() {
    const std::shared_ptr<CViewRectOutput> output = PreviewedOutput();
    const int n = FrameCount();
    if (!output || n <= 0 || !edPageNum) {
        return;
    }
    const int p = output->GetCurIndex() + 1;
    if (!edPageNum->HasFocus()) {
        ShowFrame(stPageNum.p, true);
        edPageNum->SetVisible(false);
    }
    const std::wstring text = edPageNum->GetText();
    long long k = 0;
    if (text.empty()) {
        k = 1;
        edPageNum->SetText(L"1");
    } else {
        // Read as the leading integer of the text (a pasted "-3" or "abc" is no page); a number too long
        // to hold counts as above the range.
        errno = 0;
        // With five frames, "4" gives 4, "9" gives 5 and "-3" gives 1. Overflow meets the same
        // limits: a huge number becomes 6 and then 5, a huge negative one 0 and then 1. errno is
        // cleared first because a successful call does not reset it.
        k = std::wcstoll(text.c_str(), nullptr, 10);
        if (errno == ERANGE) {
            k = k < 0 ? 0 : static_cast<long long>(n) + 1;
        }
        if (k > n) {
            k = n;
            edPageNum->SetText(std::to_wstring(n));
        } else if (k <= 0) {
            k = 1;
            edPageNum->SetText(L"1");
        }
    }
    SetLabel(stPageNum.p, PageCounter(static_cast<int>(k), n));
    // An unchanged page is not rendered again. The buttons are updated directly, because
    // UpdatePageNum would hide the edit that Enter leaves open.
    if (k != p) {
        output->SetCurIndex(static_cast<int>(std::min<long long>(k, n)) - 1);
        SetPagingEnabled(static_cast<int>(k), n);
        MakePreviewImage();
    }
}
