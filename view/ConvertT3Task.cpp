/*
 * Runs a drawing's conversion on a detached worker thread while the UI thread shows simulated
 * progress. The worker's result returns through PostUITask to OnResult, which tells the owner of
 * success or failure unless the task is gone or was cancelled. The worker shares only
 * reference-counted strings and the cancel flag with the task. The conversion and the message
 * boxes can be replaced, under one lock.
 */
#include "view/ConvertT3Task.h"

#include <mutex>
#include <thread>

#include "app/CadFileMge.h"
#include "app/DeviceInfo.h"
#include "app/T3CadFileMge.h"
#include "app/windows/NormalConfirmBox.h"
#include "app/windows/NormalMsgBox.h"
#include "app/windows/TZHintWnd.h"
#include "platform/core/FileSystem.h"
#include "platform/win/WinUser.h"
#include "ui/core/XFrame.h"
#include "ui/services/UITask.h"
#include "view/ViewTasks.h"

namespace {

constexpr std::uint64_t kProgressItem = 1;
constexpr double kBytesPerStep = 1048576.0;

std::mutex g_hooksLock;

CAFConvertT3::Conversion& ConversionHook() {
    static CAFConvertT3::Conversion conversion;
    return conversion;
}

TT3ConversionBoxes& Boxes() {
    static TT3ConversionBoxes boxes;
    return boxes;
}

// Returns a copy, so the lock is not held while the conversion runs, and a later SetConversion
// does not touch a worker already started.
CAFConvertT3::Conversion CurrentConversion() {
    std::lock_guard lock(g_hooksLock);
    if (ConversionHook()) {
        return ConversionHook();
    }
    return [](const std::wstring& source, const std::wstring& deviceId, const std::string& extra,
              const std::atomic<int>* cancel) {
        return CT3CadFileMge::GetInstance()->ConvertToT3(source, deviceId, extra, cancel);
    };
}

// Gives -1 for a folder or when the attributes can't be read. The size comes in two 32-bit halves:
// high 1 and low 5 make 4294967301.
std::int64_t FileSize(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return -1;
    }
    return (static_cast<std::int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

}  // namespace

void CAFConvertT3::SetConversion(Conversion conversion) {
    std::lock_guard lock(g_hooksLock);
    ConversionHook() = std::move(conversion);
}

void SetT3ConversionBoxes(TT3ConversionBoxes boxes) {
    std::lock_guard lock(g_hooksLock);
    Boxes() = std::move(boxes);
}

// The set is copied under the lock and the gaps are filled afterwards, so a box can stay open
// without blocking the setters.
TT3ConversionBoxes GetT3ConversionBoxes() {
    TT3ConversionBoxes boxes;
    {
        std::lock_guard lock(g_hooksLock);
        boxes = Boxes();
    }
    if (!boxes.offer) {
        boxes.offer = [](HWND owner) { return CTZHintWnd::Show(owner); };
    }
    if (!boxes.cancelQuestion) {
        boxes.cancelQuestion = [](HWND owner) {
            return ShowNormalConfirmBox(owner, L"转天正T3", L"是否取消转换？", 0);
        };
    }
    if (!boxes.failure) {
        boxes.failure = [](HWND owner, const std::wstring& fileName) {
            ShowNormalMsgBox(owner, L"转天正T3失败",
                             (L"[" + fileName + L"]文件转天正T3失败，如需帮助请联系我司客户排查问题。").c_str(), 1);
        };
    }
    return boxes;
}

std::wstring FindConvertedCopy(const std::wstring& source) {
    // Without the record store the T3 cache isn't asked at all.
    if (!CCadFileMge::Existing()) {
        return {};
    }
    return CT3CadFileMge::GetInstance()->FindConvertedFile(source);
}

double CAFConvertT3::ProgressTotalForSize(std::int64_t bytes) {
    // An unreadable source (-1) only makes the simulated progress short.
    const std::int64_t mebibytes = bytes < 0 ? 0 : static_cast<std::int64_t>(bytes / kBytesPerStep);
    // Whole MiB are counted and one is added, so the total is never zero: 2.5 MiB gives (2 + 1) *
    // 100 = 300, and an empty or unreadable file gives 100.
    return static_cast<double>(mebibytes + 1) * 100;
}

CAFConvertT3::CAFConvertT3(AsyncOwnerCallback owner, const std::wstring& source, CXFrame* parent, HWND viewWindow,
                           HWND dialogOwner)
    : CAsyncFunctionBase(std::move(owner)),
      m_source(std::make_shared<const std::wstring>(source)),
      m_deviceId(std::make_shared<const std::wstring>(GetMachineId())),
      m_extra(std::make_shared<const std::string>()),
      m_parent(parent),
      m_viewWindow(viewWindow),
      m_dialogOwner(dialogOwner) {
    const std::uint64_t serial = GetSerial();
    CAFConvertT3* self = this;
    // The generator's callback may come after the task has gone, so the serial is checked before
    // self is used.
    m_generator = std::make_shared<CFakeProgressGenerator>([serial, self](float fraction) {
        if (IsAsyncFunctionAliveBySerial(serial)) {
            self->ReportProgress(fraction);
        }
    });
    m_total = ProgressTotalForSize(FileSize(source));

    // The worker holds its own references: the task may be gone when the conversion returns.
    std::thread([conversion = CurrentConversion(), src = m_source, device = m_deviceId, extra = m_extra,
                 cancel = m_cancelFlag, serial, self] {
        std::wstring converted = conversion(*src, *device, *extra, cancel.get());
        std::shared_ptr<std::wstring> result =
            converted.empty() ? nullptr : std::make_shared<std::wstring>(std::move(converted));
        // On the worker self is only passed along, never dereferenced; OnResult decides on the UI
        // thread whether it is still valid. An empty path travels as a null result and means
        // failure.
        PostUITask([serial, self, result] { OnResult(serial, self, result); });
    }).detach();

    m_generator->AddItem(kProgressItem, m_total);
    m_window = ShowTaskWindow(m_parent, m_viewWindow, ETaskWindowPlace::kCentre, L"天正转换中...", this);
}

// The worker is not waited for: the flag tells it to give up, and its late result is dropped by
// the serial check.
CAFConvertT3::~CAFConvertT3() {
    ReleaseTaskWindow(m_window);
    *m_cancelFlag = 1;
    m_generator.reset();
}

// Any answer but 1 lets the conversion go on.
bool CAFConvertT3::QueryCancel() {
    if (GetT3ConversionBoxes().cancelQuestion(m_dialogOwner) != 1) {
        return false;
    }
    Stop();
    return true;
}

// Sends the owner no notice. The task may live on, so OnResult checks the flag as well as the
// serial.
void CAFConvertT3::Stop() {
    ReleaseTaskWindow(m_window);
    *m_cancelFlag = 1;
    SetCancelFlag(true);
}

// The serial check must stay first, as task may point to a destroyed object. The progress item and
// the window are cleared before the cancel check, so that happens on every outcome.
void CAFConvertT3::OnResult(std::uint64_t serial, CAFConvertT3* task, std::shared_ptr<std::wstring> result) {
    if (!IsAsyncFunctionAliveBySerial(serial)) {
        return;
    }
    task->m_generator->RemoveItem(kProgressItem);
    ReleaseTaskWindow(task->m_window);
    // A task stopped or cancelled meanwhile reports nothing: the user already moved on.
    if (*task->m_cancelFlag != 0) {
        return;
    }
    if (result) {
        // The path is stored before the notice, because the owner may read GetOutputPath from
        // within it. Nothing uses the task after NotifyOwner, so keep that call last.
        task->m_output = *result;
        task->NotifyOwner(kAsyncFinished);
    } else {
        task->NotifyOwner(kAsyncFailed);
    }
}
