// The road from a drawing file to a drawing shown in a view: the record of one running load, the loader
// thread that reads the file through the kit, the opening popup with its progress, and the application
// of the read database on the UI thread (audit, reactor, registered application, fonts, caches).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/db/DbDatabase.h"
#include "kithost/QZDatabaseReactor.h"
#include "kithost/QZDbHostAppServices.h"
#include "platform/core/WinTypes.h"
#include "view/CadDocHosts.h"

class CODAThreadHelper;

// The name every mark the program writes is registered under.
inline constexpr const wchar_t* kProgramRegApp = L"QZPLANORA";

// One running load. Shared by the loader, its thread and the posted apply step, so it outlives
// whichever holder ends first.
struct TLoadCADThreadData {
    ~TLoadCADThreadData();

    // Written on the UI thread, read by the apply step; atomic so the loader thread may look too.
    std::atomic<int> cancelled{0};
    std::function<void(int)> completion;
    std::wstring path;
    int t3Copy = 0;
    int fromCache = 0;
    int imported = 0;  // kImportNone, kImportDwf or kImportPdf: how the file becomes a drawing
    std::shared_ptr<ICadProgressPopup> popup;
    UINT_PTR popupTimer = 0;
    OdSmartPtr<CQZDbHostAppServices> services;
    OdSmartPtr<CQZDatabaseReactor> reactor;
    OdDbDatabasePtr database;
};

// What a load hands its drawing to: the view that shows it.
class ICadLoadTarget {
public:
    virtual ~ICadLoadTarget() = default;
    // The element the opening popup is centred over.
    virtual CXFrame* GetLoadHostElement() = 0;
    // The database is audited, has its reactor and registered application; the target keeps it and
    // builds its display. Missing fonts to fetch come along (empty when every font is at hand).
    virtual void TakeLoadedDrawing(const std::shared_ptr<TLoadCADThreadData>& load,
                                   const std::vector<std::wstring>& missingFonts) = 0;
    virtual void OnDatabaseEvent(const OdRxObject* object, QZDatabaseReactorType type) = 0;
};

// The read of one file on a thread of its own; the kit read itself, without windows (tests and the
// loader thread use it). Logs "Load cad error:…" and leaves the database empty on failure.
void ReadDrawingFile(TLoadCADThreadData& load, const std::function<void(float)>& importProgress = {});
// Makes sure the program's registered application exists in db.
void EnsureProgramRegApp(OdDbDatabase* db);

class CCadDrawingLoader {
public:
    explicit CCadDrawingLoader(ICadLoadTarget* target);
    ~CCadDrawingLoader();
    CCadDrawingLoader(const CCadDrawingLoader&) = delete;
    CCadDrawingLoader& operator=(const CCadDrawingLoader&) = delete;

    // Starts reading path; a running load is given up (its completion gets 0). Returns at once; the
    // outcome comes through completion (1 applied, 0 failed or given up).
    void OpenDrawing(const std::wstring& path, int t3Copy, int fromCache,
                     const std::vector<std::wstring>& extraFolders, std::function<void(int)> completion);
    // Starts importing a DWF/DWFx (kImportDwf) or PDF (kImportPdf) file into a new drawing the same
    // way; no recent-drawing record is made for it.
    enum { kImportNone = 0, kImportDwf = 1, kImportPdf = 2 };
    void OpenImportedDrawing(const std::wstring& path, int kind, std::function<void(int)> completion);
    // Gives the running load up and waits for its thread at most 100 ms.
    void CancelLoad();
    // The drawing is on screen: the load record (and its popup) goes.
    void FinishLoad();
    std::shared_ptr<TLoadCADThreadData> CurrentLoad() const { return m_current; }

    // The box shown when a file could not be read; replaceable for tests.
    static void SetFailureBox(std::function<void(HWND owner, const std::wstring& path)> box);

    // Starts reading the drawing at path at once, while the window is still being made; the first
    // plain open (no copy, no import, no extra folders) of the same path takes that read over, and
    // any other first open gives it up. One read ahead at a time.
    static void ReadAhead(const std::wstring& path);
    // Waits for a read ahead that nobody took and drops its drawing (at the end of the program).
    static void DropReadAhead();

private:
    static void ApplyLoadedDrawing(std::uint64_t serial, std::shared_ptr<TLoadCADThreadData> load);
    static void ShowOpeningPopup(std::uint64_t serial, TLoadCADThreadData* load);
    static void ShowReadProgress(std::uint64_t serial, TLoadCADThreadData* load, int phase, int percent);
    static void ShowImportProgress(std::uint64_t serial, TLoadCADThreadData* load, float fraction);
    void Start(const std::wstring& path, int t3Copy, int fromCache, const std::vector<std::wstring>& extraFolders,
               std::function<void(int)> completion, int importKind);
    static CCadDrawingLoader* FindLive(std::uint64_t serial);
    void ReleaseThread();
    // Takes over the read ahead of path if it is one (true); a read ahead of another file is given up.
    bool AdoptReadAhead(const std::wstring& path, std::function<void(int)>& completion);
    // The database's events go to this loader's target (through its serial: the loader may be gone).
    void ConnectReactor(TLoadCADThreadData& load) const;
    // The opening popup, shown if the read is still going after a moment.
    void StartPopup(TLoadCADThreadData& load) const;

    ICadLoadTarget* m_target;
    // Never reused, so a late task of a destroyed loader never reaches a new one at the same address.
    std::uint64_t m_serial;
    std::shared_ptr<TLoadCADThreadData> m_current;
    std::shared_ptr<CODAThreadHelper> m_thread;
};
