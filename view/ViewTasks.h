// Long work of the drawing view run as shell tasks: fetching the fonts a loaded drawing misses, and
// recognising tables in pictures of picked areas as spreadsheets.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/windows/AsyncFunExecProgressWnd.h"
#include "app/windows/AsyncFunction.h"
#include "app/windows/FakeProgress.h"
#include "platform/core/WinTypes.h"

class CAFDownloadFont : public CAsyncFunctionBase {
public:
    CAFDownloadFont(std::vector<std::wstring> fontNames, AsyncOwnerCallback owner);
    ~CAFDownloadFont() override;

    // Asks the font manager for every font; the task finishes once each has been answered, fetched or
    // not.
    void Start() override;
    void Stop() override { m_stopped = true; }

    std::uint32_t GetAnswered() const { return m_answered; }

private:
    void OnAnswered();

    std::vector<std::wstring> m_fontNames;
    std::uint32_t m_answered = 0;
    bool m_stopped = false;
    bool m_finished = false;
};

// Where a task's progress window sits over the element it is made in (its element's rectangle decides
// where the native window goes): centred, or in the bottom right corner, 8 pixels (scaled) in.
enum class ETaskWindowPlace { kCentre, kBottomRight };
void PlaceTaskWindow(CAsyncFunExecProgressWnd* window, CXFrame* parent, ETaskWindowPlace place);
// A task's progress window (with its cancel button) made in parent, placed, with the view window put
// behind it, shown with the hint for the task; null without a parent or when it cannot be made.
XPtr<CAsyncFunExecProgressWnd> ShowTaskWindow(CXFrame* parent, HWND viewWindow, ETaskWindowPlace place,
                                              const std::wstring& hint, CAsyncFunctionBase* task);
// Hides the window, cuts it off from its task and lets it go (a click handler of its own may still
// hold it for a moment).
void ReleaseTaskWindow(XPtr<CAsyncFunExecProgressWnd>& window);

// The table recognition of the online services, which the view cannot call: installed at start-up.
// It writes the spreadsheet of the picture to the output path and answers 1 when it was written whole.
// Without it every request fails with one log line. Called from several worker threads at once.
using TableOcrHook = std::function<int(const std::wstring& imagePath, const std::wstring& outputPath)>;
void SetTableOcrHook(TableOcrHook hook);

// Table recognition requests of one view: each runs on a worker of its own; one progress window at
// the bottom right of the view while any runs; one result box per request, one at a time, in the order
// the answers came.
class CAFExtractTable : public CAsyncFunctionBase {
public:
    struct TReqItemData {
        std::uint64_t id = 0;
        std::wstring imagePath;
        std::wstring outputPath;
        int written = 0;
    };
    // The box of one result (a success box naming the file, or the failure message); replaceable for
    // tests. It may run a modal loop: answers arriving meanwhile wait for their turn.
    using ResultBox = std::function<void(HWND host, const TReqItemData& result)>;

    CAFExtractTable(AsyncOwnerCallback owner, CXFrame* parent, HWND viewWindow);
    ~CAFExtractTable() override;

    void AddRequest(const std::wstring& imagePath, const std::wstring& outputPath);
    // Cancel in the progress window only closes the window: the requests go on.
    bool QueryCancel() override;
    // Forgets every pending request and waiting result; later answers are ignored.
    void Stop() override;

    CAsyncFunExecProgressWnd* GetProgressWindow() const { return m_window.p; }
    std::size_t GetPendingCount() const { return m_pending.size(); }
    static void SetResultBox(ResultBox box);

private:
    static void OnAnswer(std::uint64_t serial, CAFExtractTable* task, std::shared_ptr<TReqItemData> item);
    static void ShowNextResult(std::uint64_t serial, CAFExtractTable* task);

    CXFrame* m_parent;
    HWND m_viewWindow;
    std::uint64_t m_nextId = 1;
    std::unordered_map<std::uint64_t, std::shared_ptr<TReqItemData>> m_pending;
    std::deque<std::shared_ptr<TReqItemData>> m_results;
    std::shared_ptr<CFakeProgressGenerator> m_generator;
    XPtr<CAsyncFunExecProgressWnd> m_window;
    bool m_boxShown = false;
};
