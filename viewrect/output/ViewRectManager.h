#pragma once
// Everything the frame window does for one drawing: the drawing's recognition kernel, the one
// recognition run at a time on a thread of its own, and the outputs of the recognised frames, one of
// which is current. Shared by the frame windows of one drawing, so a recognition already run and the
// outputs with their settings are reused. Everything but the recognition runs on the UI thread.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "kit/db/DbDatabase.h"
#include "kit/ge/GeExtents3d.h"
#include "kit/render/GsLayoutHelper.h"
#include "viewrect/output/ViewRectOutput.h"

class CViewRectDiscernKernel;

enum ViewRectDiscernState : int { vrds_none = 0, vrds_running = 1, vrds_finished = 2 };

// What an output is made from.
struct TViewRectOutputSource {
    OdDbDatabasePtr database;
    OdGsLayoutHelperPtr device;  // may be empty: the outputs then work from the current layout
    std::shared_ptr<CViewRectDiscernKernel> kernel;
    std::wstring drawingPath;
    std::wstring folder;  // the output folder of the PDF and image outputs (empty: the drawing's)
};
using ViewRectOutputMaker = std::function<std::shared_ptr<CViewRectOutput>(const TViewRectOutputSource&)>;

// The outputs join the program by kind (print, PDF, image); a kind without a maker cannot be created.
void RegisterViewRectOutputMaker(ViewRectOutputType type, ViewRectOutputMaker maker);

class CViewRectManager {
public:
    // How the recognition thread is started (tests put a failing one in); a failed start raises
    // std::system_error like std::thread's own.
    using ThreadFactory = std::function<std::thread(std::function<void()>)>;

    // The record of one recognition run, shared by the manager, the thread and the posted completion.
    struct TDiscernThreadData {
        CViewRectManager* pOwner = nullptr;  // null once the run was abandoned
        std::shared_ptr<std::thread> pThread;
        std::atomic<int> cancel{0};
        std::function<void()> onFinished;
        int failed = 0;  // the thread could not start or the recognition raised
    };

    CViewRectManager(OdDbDatabasePtr database, OdGsLayoutHelperPtr device, const OdGeExtents3d& extents,
                     std::wstring drawingPath, std::wstring pdfFolder, std::wstring imageFolder);
    ~CViewRectManager();
    CViewRectManager(const CViewRectManager&) = delete;
    CViewRectManager& operator=(const CViewRectManager&) = delete;

    // True when the output of that kind exists afterwards; an existing one is kept with its settings.
    bool CreateOutput(ViewRectOutputType type);
    // Deactivates the old current output and activates the new one; creates nothing.
    void SetCurrentOutput(ViewRectOutputType type);
    // The image output, created when absent (the image pane asks for it on its own).
    std::shared_ptr<CViewRectOutput> GetImageOutput();
    std::shared_ptr<CViewRectOutput> GetOutput(ViewRectOutputType type) const;
    const std::shared_ptr<CViewRectOutput>& GetCurrentOutput() const { return m_pCurOutput; }
    ViewRectOutputType GetOutputType() const { return m_outputType; }
    const std::shared_ptr<CViewRectDiscernKernel>& GetKernel() const { return m_pKernel; }
    int GetDiscernState() const { return m_discernState; }
    // Whether the last completed run failed (its thread did not start or the recognition raised).
    bool LastDiscernFailed() const { return m_lastDiscernFailed; }

    // Recognises the whole drawing on a thread; callback runs later on the UI thread. Ignored (callback
    // dropped) while a run or its completion is pending.
    void StartDiscern(std::function<void()> callback);
    // Abandons a running recognition, waits for its thread and clears the kernel's results; after a
    // finished run it changes nothing.
    void StopDiscern();

    void SetThreadFactory(ThreadFactory factory) { m_threadFactory = std::move(factory); }

private:
    // Holds the manager's address only to hand it to the completion, which compares it with pOwner.
    static void DiscernThreadProc(CViewRectManager* manager, const std::shared_ptr<TDiscernThreadData>& data,
                                  const std::shared_ptr<CViewRectDiscernKernel>& kernel);
    static void PostCompletion(CViewRectManager* manager, const std::shared_ptr<TDiscernThreadData>& data);
    // Touches nothing of the manager unless the run is still its own (it may be gone).
    static void OnDiscernFinished(CViewRectManager* manager, const std::shared_ptr<TDiscernThreadData>& data);
    std::shared_ptr<CViewRectOutput>* Slot(ViewRectOutputType type);

    OdDbDatabasePtr m_pDatabase;
    OdGsLayoutHelperPtr m_pDevice;
    std::wstring m_drawingPath;
    std::wstring m_pdfFolder;
    std::wstring m_imageFolder;
    ViewRectOutputType m_outputType = vr_none;
    std::shared_ptr<CViewRectOutput> m_pCurOutput;
    std::shared_ptr<CViewRectDiscernKernel> m_pKernel;
    std::shared_ptr<CViewRectOutput> m_pPrinter;
    std::shared_ptr<CViewRectOutput> m_pPdfExporter;
    std::shared_ptr<CViewRectOutput> m_pImageExporter;
    int m_discernState = vrds_none;
    std::shared_ptr<TDiscernThreadData> m_pThreadData;
    bool m_lastDiscernFailed = false;
    ThreadFactory m_threadFactory;
};
