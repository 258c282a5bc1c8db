/*
 * Runs two kinds of shell task whose answers may come from other threads. Each answer is posted to
 * the UI thread with the task's serial, and the raw task pointer is used only once that serial
 * proves alive. A table request waits in m_pending while its worker runs, moves to m_results in
 * OnAnswer and leaves through ShowNextResult, one box at a time. The two replaceable hooks share
 * one mutex and are copied out under it before they are called.
 */
#include "view/ViewTasks.h"

#include <mutex>
#include <thread>

#include "app/DebugLog.h"
#include "app/windows/NormalMsgBox.h"
#include "kithost/CadFontMge.h"
#include "platform/win/WinUser.h"
#include "ui/core/DpiScale.h"
#include "ui/core/XFrame.h"
#include "ui/services/UITask.h"
#include "view/ViewHostWindows.h"

CAFDownloadFont::CAFDownloadFont(std::vector<std::wstring> fontNames, AsyncOwnerCallback owner)
    : CAsyncFunctionBase(std::move(owner)), m_fontNames(std::move(fontNames)) {}

CAFDownloadFont::~CAFDownloadFont() = default;

void CAFDownloadFont::Start() {
    // Without names no answer would ever come to finish the task; past this point OnAnswered can
    // divide by the list's size.
    if (m_fontNames.empty()) {
        m_finished = true;
        NotifyOwner(kAsyncFinished);
        return;
    }
    const std::uint64_t serial = GetSerial();
    CAFDownloadFont* self = this;
    // The manager may answer on its own threads: each answer comes back to the UI thread and reaches
    // the task only while it lives.
    auto answer = [serial, self](std::shared_ptr<std::wstring>, int) {
        PostUITask([serial, self] {
            if (IsAsyncFunctionAliveBySerial(serial)) {
                self->OnAnswered();
            }
        });
    };
    CCadFontMge& fonts = CCadFontMge::GetInstance();
    for (const std::wstring& name : m_fontNames) {
        fonts.RequestFontDownload(name, answer);
    }
}

void CAFDownloadFont::OnAnswered() {
    // With four names the answers report 0.25, 0.5, 0.75 and 1, and the fourth finishes the task.
    // Stop silences only the progress: the answers are still counted and the finish is still told,
    // once, thanks to m_finished.
    ++m_answered;
    if (!m_stopped) {
        ReportProgress(static_cast<float>(static_cast<double>(m_answered) / m_fontNames.size()));
    }
    if (m_answered >= m_fontNames.size() && !m_finished) {
        m_finished = true;
        NotifyOwner(kAsyncFinished);
    }
}

namespace {

constexpr double kRequestSteps = 200;
constexpr int kWindowMargin = 8;
constexpr int kSpreadsheetKind = 4;

std::mutex g_tableHooksLock;
TableOcrHook g_tableOcr;
CAFExtractTable::ResultBox g_resultBox;

TableOcrHook CurrentTableOcr() {
    std::lock_guard lock(g_tableHooksLock);
    return g_tableOcr;
}

}  // namespace

void PlaceTaskWindow(CAsyncFunExecProgressWnd* window, CXFrame* parent, ETaskWindowPlace place) {
    if (!window || !parent) {
        return;
    }
    const SIZE size = window->FormSize();
    const int margin = GetDpiScale()->ScaleValue(kWindowMargin);
    // For a 1000 x 700 parent, a 300 x 100 window and a margin of 8, the corner place gives 692,
    // 592 and the centre 350, 300.
    const int x = place == ETaskWindowPlace::kCentre ? (parent->GetWidth() - size.cx) / 2
                                                     : parent->GetWidth() - margin - size.cx;
    const int y = place == ETaskWindowPlace::kCentre ? (parent->GetHeight() - size.cy) / 2
                                                     : parent->GetHeight() - margin - size.cy;
    window->SetRect(RECT{x, y, x + size.cx, y + size.cy}, false);
    window->Relayout();
}

XPtr<CAsyncFunExecProgressWnd> ShowTaskWindow(CXFrame* parent, HWND viewWindow, ETaskWindowPlace place,
                                              const std::wstring& hint, CAsyncFunctionBase* task) {
    if (!parent) {
        return nullptr;
    }
    XPtr<CAsyncFunExecProgressWnd> window(new CAsyncFunExecProgressWnd());
    if (FAILED(window->Create(parent, parent->GetHwnd(), false))) {
        return nullptr;
    }
    PlaceTaskWindow(window.p, parent, place);
    if (viewWindow && window->m_hWnd) {
        // The view window is the one moved in the z-order, to just below the progress window,
        // without being activated.
        SetWindowPos(viewWindow, window->m_hWnd, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOREDRAW | SWP_NOACTIVATE);
    }
    window->ShowForTask(hint, task);
    return window;
}

void ReleaseTaskWindow(XPtr<CAsyncFunExecProgressWnd>& window) {
    if (window) {
        window->DetachTask();
        window = nullptr;
    }
}

void SetTableOcrHook(TableOcrHook hook) {
    std::lock_guard lock(g_tableHooksLock);
    g_tableOcr = std::move(hook);
}

void CAFExtractTable::SetResultBox(ResultBox box) {
    std::lock_guard lock(g_tableHooksLock);
    g_resultBox = std::move(box);
}

CAFExtractTable::CAFExtractTable(AsyncOwnerCallback owner, CXFrame* parent, HWND viewWindow)
    : CAsyncFunctionBase(std::move(owner)), m_parent(parent), m_viewWindow(viewWindow) {
    const std::uint64_t serial = GetSerial();
    CAFExtractTable* self = this;
    m_generator = std::make_shared<CFakeProgressGenerator>([serial, self](float fraction) {
        if (IsAsyncFunctionAliveBySerial(serial)) {
            self->ReportProgress(fraction);
        }
    });
}

CAFExtractTable::~CAFExtractTable() {
    ReleaseTaskWindow(m_window);
    m_generator.reset();
}

void CAFExtractTable::AddRequest(const std::wstring& imagePath, const std::wstring& outputPath) {
    auto item = std::make_shared<TReqItemData>();
    item->id = m_nextId++;
    item->imagePath = imagePath;
    item->outputPath = outputPath;
    // Must be filed before the worker starts: OnAnswer drops any answer whose id is not in this
    // map.
    m_pending[item->id] = item;
    // The worker reads its paths and writes its flag; the UI thread leaves the record alone until the
    // answer comes back.
    const std::uint64_t serial = GetSerial();
    CAFExtractTable* self = this;
    // The hook is copied here, on the calling thread, so replacing it later does not touch this
    // request. The shared item keeps the record alive for the worker even if the task goes away.
    std::thread([ocr = CurrentTableOcr(), item, serial, self] {
        if (ocr) {
            item->written = ocr(item->imagePath, item->outputPath) == 1 ? 1 : 0;
        } else {
            LogDebugLine(L"table extraction: no table recognition installed [%s]", item->imagePath.c_str());
        }
        PostUITask([serial, self, item] { OnAnswer(serial, self, item); });
    }).detach();
    m_generator->AddItem(item->id, kRequestSteps);
    if (!m_window) {
        // The bottom right corner of the view, out of the way of the drawing's middle.
        m_window = ShowTaskWindow(m_parent, m_viewWindow, ETaskWindowPlace::kBottomRight, L"表格提取中...", this);
    }
}

bool CAFExtractTable::QueryCancel() {
    ReleaseTaskWindow(m_window);
    return false;
}

void CAFExtractTable::Stop() {
    for (const auto& [id, item] : m_pending) {
        m_generator->RemoveItem(id);
    }
    // The detached workers run on; with their ids gone from the map, their answers are dropped in
    // OnAnswer.
    m_pending.clear();
    m_results.clear();
    ReleaseTaskWindow(m_window);
}

void CAFExtractTable::OnAnswer(std::uint64_t serial, CAFExtractTable* task, std::shared_ptr<TReqItemData> item) {
    if (!IsAsyncFunctionAliveBySerial(serial) || task->m_pending.erase(item->id) == 0) {
        return;
    }
    task->m_results.push_back(item);
    task->m_generator->RemoveItem(item->id);
    if (task->m_pending.empty()) {
        ReleaseTaskWindow(task->m_window);
        // The finish is told before the last result is shown, and the owner may let the task go in
        // this call, hence the second check. Requests added later tell it again when the map next
        // empties.
        task->NotifyOwner(kAsyncFinished);
        if (!IsAsyncFunctionAliveBySerial(serial)) {
            return;
        }
    }
    ShowNextResult(serial, task);
}

void CAFExtractTable::ShowNextResult(std::uint64_t serial, CAFExtractTable* task) {
    // The serial is tested first because task may dangle. While a box is up, a nested call from
    // its modal loop stops here and leaves its result queued.
    if (!IsAsyncFunctionAliveBySerial(serial) || task->m_boxShown || task->m_results.empty()) {
        return;
    }
    std::shared_ptr<TReqItemData> result = task->m_results.front();
    task->m_results.pop_front();
    task->m_boxShown = true;
    ResultBox box;
    {
        std::lock_guard lock(g_tableHooksLock);
        // Copied so the box runs without the lock: an AddRequest made from its modal loop takes
        // the same non-recursive mutex on this thread.
        box = g_resultBox;
    }
    HWND host = task->m_parent ? task->m_parent->GetHwnd() : nullptr;
    if (box) {
        box(host, *result);
    } else if (result->written) {
        GetCadViewWindowHost()->ShowExportSuccess(host, kSpreadsheetKind, result->outputPath, L"提取表格",
                                                  L"提取表格成功！");
    } else {
        ShowNormalMsgBox(host, L"提取表格失败", L"提取表格失败，请稍后重试。", 1);
    }
    // The box may have run a modal loop in which the task went away.
    if (!IsAsyncFunctionAliveBySerial(serial)) {
        return;
    }
    task->m_boxShown = false;
    if (!task->m_results.empty()) {
        // Posted rather than called, so boxes do not nest on the stack: with B and C queued behind
        // A, closing A posts B, and closing B posts C.
        PostUITask([serial, task] { ShowNextResult(serial, task); });
    }
}
