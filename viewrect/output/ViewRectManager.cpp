/*
 * Runs frame recognition on a worker thread, one run at a time, and keeps at most one output
 * object each for printing, PDF and images, which are built around the same kernel. The worker
 * posts its completion as a UI task, and OnDiscernFinished then joins the thread, sets the state
 * and calls the caller back. TDiscernThreadData is shared by the manager, the worker and the
 * posted task, so it lives as long as the last of them needs it. CreateOutput has to fill a type's
 * slot before SetCurrentOutput can activate that output.
 */
#include "viewrect/output/ViewRectManager.h"

#include <map>
#include <mutex>
#include <system_error>

#include "app/DebugLog.h"
#include "kit/runtime/OdError.h"
#include "platform/core/CodePage.h"
#include "ui/services/UITask.h"
#include "viewrect/kernel/ViewRectDiscernKernel.h"

namespace {

// A static inside the function is built on first use, so makers can be registered from static
// initialisers in other source files whatever order those run in.
std::map<ViewRectOutputType, ViewRectOutputMaker>& OutputMakers() {
    static std::map<ViewRectOutputType, ViewRectOutputMaker> makers;
    return makers;
}

}  // namespace

// A second maker for a type replaces the first, and an empty one unregisters the type. Outputs
// that a manager has already created are not affected.
void RegisterViewRectOutputMaker(ViewRectOutputType type, ViewRectOutputMaker maker) {
    if (maker) {
        OutputMakers()[type] = std::move(maker);
    } else {
        OutputMakers().erase(type);
    }
}

// The kernel is built from the member m_pDatabase because the parameter has been moved from by
// then. Members are initialised in the order of their declaration, so m_pDatabase must stay
// declared before m_pKernel.
CViewRectManager::CViewRectManager(OdDbDatabasePtr database, OdGsLayoutHelperPtr device,
                                   const OdGeExtents3d& extents, std::wstring drawingPath,
                                   std::wstring pdfFolder, std::wstring imageFolder)
    : m_pDatabase(std::move(database)),
      m_pDevice(std::move(device)),
      m_drawingPath(std::move(drawingPath)),
      m_pdfFolder(std::move(pdfFolder)),
      m_imageFolder(std::move(imageFolder)),
      m_pKernel(std::make_shared<CViewRectDiscernKernel>(m_pDatabase, extents)) {}

CViewRectManager::~CViewRectManager() {
    // Must come first: it joins the worker, and it still needs m_pKernel to clear the results,
    // which is why the kernel is released last.
    StopDiscern();
    if (m_pCurOutput) {
        m_pCurOutput->Deactivate();
        m_pCurOutput.reset();
    }
    m_pPrinter.reset();
    m_pPdfExporter.reset();
    m_pImageExporter.reset();
    m_pKernel.reset();
}

// Returns the address of the member, not its value, so that CreateOutput can fill an empty slot.
// Null means the type has no slot.
std::shared_ptr<CViewRectOutput>* CViewRectManager::Slot(ViewRectOutputType type) {
    switch (type) {
        case vr_print:
            return &m_pPrinter;
        case vr_topdf:
            return &m_pPdfExporter;
        case vr_toimg:
            return &m_pImageExporter;
        default:
            return nullptr;
    }
}

bool CViewRectManager::CreateOutput(ViewRectOutputType type) {
    std::shared_ptr<CViewRectOutput>* slot = Slot(type);
    if (!slot) {
        return false;
    }
    // An output is made once and then kept, so later calls return true without asking the maker
    // again. If the maker returns null the slot stays empty, the result is false and the next call
    // tries again.
    if (!*slot) {
        auto maker = OutputMakers().find(type);
        if (maker == OutputMakers().end()) {
            LogDebugLine(L"ViewRect output %d is not available", static_cast<int>(type));
            return false;
        }
        // The folder stays empty for printing; only PDF and images get one.
        TViewRectOutputSource source{m_pDatabase, m_pDevice, m_pKernel, m_drawingPath, {}};
        if (type == vr_topdf) {
            source.folder = m_pdfFolder;
        } else if (type == vr_toimg) {
            source.folder = m_imageFolder;
        }
        *slot = maker->second(source);
    }
    return static_cast<bool>(*slot);
}

void CViewRectManager::SetCurrentOutput(ViewRectOutputType type) {
    // The old output is deactivated before the new one is activated, even when both are the same
    // object.
    if (m_pCurOutput) {
        m_pCurOutput->Deactivate();
        m_pCurOutput.reset();
    }
    if (std::shared_ptr<CViewRectOutput>* slot = Slot(type)) {
        m_pCurOutput = *slot;
        m_outputType = type;
    } else {
        m_outputType = vr_none;
    }
    if (m_pCurOutput) {
        m_pCurOutput->Activate();
    }
}

std::shared_ptr<CViewRectOutput> CViewRectManager::GetImageOutput() {
    CreateOutput(vr_toimg);
    return m_pImageExporter;
}

std::shared_ptr<CViewRectOutput> CViewRectManager::GetOutput(ViewRectOutputType type) const {
    switch (type) {
        case vr_print:
            return m_pPrinter;
        case vr_topdf:
            return m_pPdfExporter;
        case vr_toimg:
            return m_pImageExporter;
        default:
            return {};
    }
}

// A call during a run is ignored, and its callback is dropped. m_pThreadData marks the run as
// pending until OnDiscernFinished or StopDiscern clears it.
void CViewRectManager::StartDiscern(std::function<void()> callback) {
    if (m_pThreadData) {
        return;
    }
    m_discernState = vrds_running;
    auto data = std::make_shared<TDiscernThreadData>();
    data->pOwner = this;
    data->onFinished = std::move(callback);
    m_pThreadData = data;
    std::shared_ptr<CViewRectDiscernKernel> kernel = m_pKernel;
    // The worker holds its own references to the data and the kernel. The manager pointer is only
    // carried along to the completion, not dereferenced on the worker.
    std::function<void()> body = [this, data, kernel] { DiscernThreadProc(this, data, kernel); };
    try {
        data->pThread = std::make_shared<std::thread>(m_threadFactory ? m_threadFactory(std::move(body))
                                                                      : std::thread(std::move(body)));
    } catch (const std::system_error& e) {
        // The run still ends the usual way, on the UI thread, marked failed; the process goes on.
        LogDebugLine(L"ViewRect discern thread fail: %s", np::WideFromUtf8(e.what()).c_str());
        // pThread is still empty here, so the completion skips the join. m_pThreadData stays set
        // until then, which keeps another run from starting in between.
        data->failed = 1;
        m_discernState = vrds_none;
        PostCompletion(this, data);
    }
}

void CViewRectManager::DiscernThreadProc(CViewRectManager* manager, const std::shared_ptr<TDiscernThreadData>& data,
                                         const std::shared_ptr<CViewRectDiscernKernel>& kernel) {
    // An exception leaving a thread function would terminate the process, so each kind is caught
    // here and turned into the failed flag.
    try {
        kernel->DiscernGlobal(&data->cancel);
    } catch (const OdError& e) {
        LogDebugLine(L"ViewRect discern err: %s", e.description().c_str());
        data->failed = 1;
    } catch (const std::exception& e) {
        LogDebugLine(L"ViewRect discern err: %s", np::WideFromUtf8(e.what()).c_str());
        data->failed = 1;
    } catch (...) {
        LogDebugLine(L"ViewRect discern err: Unknown exception is caught...");
        data->failed = 1;
    }
    // Posted after success, failure and cancellation alike; OnDiscernFinished sorts out which it
    // was.
    PostCompletion(manager, data);
}

void CViewRectManager::PostCompletion(CViewRectManager* manager, const std::shared_ptr<TDiscernThreadData>& data) {
    PostUITask([manager, data] { OnDiscernFinished(manager, data); });
}

void CViewRectManager::OnDiscernFinished(CViewRectManager* manager, const std::shared_ptr<TDiscernThreadData>& data) {
    // StopDiscern clears pOwner, so a completion that was already queued stops here. The manager
    // may be gone by then, and its pointer is only compared, not followed.
    if (!manager || data->pOwner != manager) {
        return;
    }
    // The worker posts this task as its last step, so the join waits briefly at most. A
    // std::thread destroyed while still joinable would terminate the process.
    if (data->pThread) {
        if (data->pThread->joinable()) {
            data->pThread->join();
        }
        data->pThread.reset();
    }
    if (data->cancel.load() != 0) {
        return;
    }
    // Cleared before the callback runs, so the callback can itself call StartDiscern.
    manager->m_pThreadData.reset();
    manager->m_lastDiscernFailed = data->failed != 0;
    if (data->failed) {
        // Whatever a broken run left behind is no result.
        manager->m_pKernel->ClearResults();
        manager->m_discernState = vrds_none;
    } else {
        manager->m_discernState = vrds_finished;
    }
    if (data->onFinished) {
        // Moved to a local and called last, after the manager's state is settled, so nothing here
        // touches the manager once the callback has run.
        std::function<void()> onFinished = std::move(data->onFinished);
        onFinished();
    }
}

// Without a pending run this does nothing, so the results of a finished run are kept. Otherwise it
// blocks until the kernel returns, and the callback of the stopped run is not called.
void CViewRectManager::StopDiscern() {
    if (!m_pThreadData) {
        return;
    }
    // The owner is cleared and the cancel flag set before the join, so the worker can see the
    // request while this thread waits, and its completion finds no owner.
    std::shared_ptr<TDiscernThreadData> data = std::move(m_pThreadData);
    data->pOwner = nullptr;
    data->cancel.store(1);
    data->onFinished = {};
    if (data->pThread) {
        if (data->pThread->joinable()) {
            data->pThread->join();
        }
        data->pThread.reset();
    }
    // Only after the join, when the worker no longer writes to the kernel, can the partial results
    // be dropped.
    m_pKernel->ClearResults();
    m_discernState = vrds_none;
}
