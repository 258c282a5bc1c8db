// Converting a drawing of the 天正 T3 add-on into a standard drawing through the cloud, as a task of the
// drawing view: a worker thread runs the conversion of the T3 cache while a progress window with a
// cancel button sits over the view; the converted file comes back to the owner on the UI thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/windows/AsyncFunExecProgressWnd.h"
#include "app/windows/AsyncFunction.h"
#include "app/windows/FakeProgress.h"
#include "platform/core/WinTypes.h"

class CXFrame;

// The boxes around a conversion, each replaceable for tests (an empty one shows the program's box):
// the offer to convert (1 = convert), the question before a cancel (1 = OK) and the failure message.
struct TT3ConversionBoxes {
    std::function<int(HWND owner)> offer;
    std::function<int(HWND owner)> cancelQuestion;
    std::function<void(HWND owner, const std::wstring& fileName)> failure;
};
void SetT3ConversionBoxes(TT3ConversionBoxes boxes);
TT3ConversionBoxes GetT3ConversionBoxes();

// The converted copy of a drawing kept by the T3 cache, empty when none (or when the program runs
// without its record store).
std::wstring FindConvertedCopy(const std::wstring& source);

class CAFConvertT3 : public CAsyncFunctionBase {
public:
    // The conversion the worker runs: the converted file's path, empty when none. The cancel flag
    // tells it the user gave up.
    using Conversion = std::function<std::wstring(const std::wstring& source, const std::wstring& deviceId,
                                                  const std::string& extra, const std::atomic<int>* cancel)>;

    // Starts at once: reads the source's size for the simulated progress, starts the worker and shows
    // the progress window centred in parent with the view window behind it.
    CAFConvertT3(AsyncOwnerCallback owner, const std::wstring& source, CXFrame* parent, HWND viewWindow,
                 HWND dialogOwner);
    ~CAFConvertT3() override;

    // Asks "是否取消转换？"; on OK the task stops and agrees.
    bool QueryCancel() override;
    // The window goes and the worker's result will be ignored.
    void Stop() override;

    // The converted file once the owner heard 0.
    const std::wstring& GetOutputPath() const { return m_output; }
    CAsyncFunExecProgressWnd* GetProgressWindow() const { return m_window.p; }
    // The simulated progress's length: one hundred steps per started MiB of the source.
    double GetProgressTotal() const { return m_total; }
    static double ProgressTotalForSize(std::int64_t bytes);

    // Replaceable for tests: the conversion (the T3 cache's by default).
    static void SetConversion(Conversion conversion);

private:
    static void OnResult(std::uint64_t serial, CAFConvertT3* task, std::shared_ptr<std::wstring> result);

    std::shared_ptr<const std::wstring> m_source;
    std::wstring m_output;
    std::shared_ptr<const std::wstring> m_deviceId;
    std::shared_ptr<const std::string> m_extra;
    CXFrame* m_parent;
    HWND m_viewWindow;
    HWND m_dialogOwner;
    // Shared with the worker, which may outlive the task.
    std::shared_ptr<std::atomic<int>> m_cancelFlag = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<CFakeProgressGenerator> m_generator;
    XPtr<CAsyncFunExecProgressWnd> m_window;
    double m_total = 0;
};
