#include "view/CadDrawingLoader.h"

#include <filesystem>
#include <mutex>
#include <unordered_map>

#include "app/CadFileMge.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbSymbolTableRecord.h"
#include "kit/db/DbXref.h"
#include "kit/runtime/OdError.h"
#include "kithost/KitDebugLog.h"
#include "kithost/ODAContext.h"
#include "kithost/CadFileConvert.h"
#include "kithost/ODAThreadHelper.h"
#include "kithost/QZAuditInfo.h"
#include "kithost/ThumnailImageMge.h"
#include "platform/core/KernelObjects.h"
#include "platform/core/Path.h"
#include "platform/win/MessageBox.h"
#include "platform/win/WinUser.h"
#include "ui/services/UITask.h"
#include "view/StyleFontCheck.h"

namespace {

constexpr UINT kPopupDelayMs = 100;
constexpr DWORD kThreadWaitMs = 100;

std::mutex g_liveLock;
std::unordered_map<std::uint64_t, CCadDrawingLoader*>& LiveLoaders() {
    static auto* live = new std::unordered_map<std::uint64_t, CCadDrawingLoader*>;
    return *live;
}
std::uint64_t g_nextSerial = 1;

std::function<void(HWND, const std::wstring&)>& FailureBox() {
    static std::function<void(HWND, const std::wstring&)> box = [](HWND owner, const std::wstring& path) {
        const std::wstring text = L"加载失败！路径：" + path;
        MessageBoxW(owner, text.c_str(), L"错误", MB_ICONERROR);
    };
    return box;
}

}  // namespace

TLoadCADThreadData::~TLoadCADThreadData() {
    // The popup timer is the loader's to kill: a record may end inside the UI queue's own clearing,
    // where touching the queue is not allowed; the timer's task only holds the record's address and
    // checks it is still the current load.
    if (popup) {
        popup->Hide();
        popup.reset();
    }
    database.release();
    reactor.release();
    services.release();
}

void ReadDrawingFile(TLoadCADThreadData& load, const std::function<void(float)>& importProgress) {
    try {
        if (!load.services) {
            load.services = CQZDbHostAppServices::CreateObject();
        }
        if (load.imported == CCadDrawingLoader::kImportPdf) {
            ConvertPdfToDwgAllPages(load.path, importProgress, load.services, load.database);
            return;
        }
        if (load.imported == CCadDrawingLoader::kImportDwf) {
            ConvertDwfToDwg(load.path, importProgress, load.services, load.database);
            return;
        }
        const OdString path = OdString(np::WidePath(np::ResolvePath(load.path)));
        load.database = load.services->ReadOrRecoverFile(path);
    } catch (const OdError& error) {
        load.database.release();
        LogDebug(L"Load cad error:%s", error.description().c_str());
    } catch (const std::exception& error) {
        load.database.release();
        LogDebug(L"Load cad error:%s", OdString::fromUtf8(error.what()).c_str());
    } catch (...) {
        load.database.release();
        LogDebug(L"Load cad error:Unknown");
    }
}

void EnsureProgramRegApp(OdDbDatabase* db) {
    if (!db) {
        return;
    }
    OdDbSymbolTablePtr table =
        OdDbSymbolTable::cast(db->getRegAppTableId().safeOpenObject(OdDb::kForWrite).get());
    if (!table || table->has(OdString(kProgramRegApp))) {
        return;
    }
    OdDbRegAppTableRecordPtr record = OdDbRegAppTableRecord::createObject();
    record->setName(OdString(kProgramRegApp));
    table->add(record.get());
}

CCadDrawingLoader::CCadDrawingLoader(ICadLoadTarget* target) : m_target(target) {
    std::lock_guard lock(g_liveLock);
    m_serial = g_nextSerial++;
    LiveLoaders()[m_serial] = this;
}

CCadDrawingLoader::~CCadDrawingLoader() {
    {
        std::lock_guard lock(g_liveLock);
        LiveLoaders().erase(m_serial);
    }
    CancelLoad();
}

CCadDrawingLoader* CCadDrawingLoader::FindLive(std::uint64_t serial) {
    std::lock_guard lock(g_liveLock);
    const auto it = LiveLoaders().find(serial);
    return it == LiveLoaders().end() ? nullptr : it->second;
}

void CCadDrawingLoader::SetFailureBox(std::function<void(HWND, const std::wstring&)> box) {
    FailureBox() = std::move(box);
}

void CCadDrawingLoader::ReleaseThread() {
    if (m_thread) {
        const HANDLE handle = m_thread->GetData() ? m_thread->GetData()->thread : nullptr;
        if (handle) {
            WaitForSingleObject(handle, kThreadWaitMs);
        }
        m_thread.reset();
    }
}

void CCadDrawingLoader::CancelLoad() {
    if (m_current) {
        m_current->cancelled = 1;
        if (m_current->popupTimer) {
            KillUITimer(m_current->popupTimer);
            m_current->popupTimer = 0;
        }
        if (m_current->popup) {
            m_current->popup->Hide();
        }
        m_current.reset();
    }
    ReleaseThread();
}

void CCadDrawingLoader::FinishLoad() {
    if (m_current && m_current->popupTimer) {
        KillUITimer(m_current->popupTimer);
        m_current->popupTimer = 0;
    }
    m_current.reset();
}

void CCadDrawingLoader::OpenDrawing(const std::wstring& path, int t3Copy, int fromCache,
                                    const std::vector<std::wstring>& extraFolders,
                                    std::function<void(int)> completion) {
    Start(path, t3Copy, fromCache, extraFolders, std::move(completion), kImportNone);
}

void CCadDrawingLoader::OpenImportedDrawing(const std::wstring& path, int kind, std::function<void(int)> completion) {
    Start(path, 0, 0, {}, std::move(completion), kind);
}

namespace {

// The audit walks every object of the drawing (some 0.4 s on a million entities): it runs on the loading
// thread, which still owns the database alone, so the window goes on while it lasts and the view is made
// as soon as the drawing arrives.
void AuditLoadedDrawing(TLoadCADThreadData& load) {
    if (!load.database) {
        return;
    }
    try {
        auto audit = CreateAuditInfo();
        load.database->auditDatabase(audit.get());
    } catch (const OdError& error) {
        LogDebug(L"Apply cad error:%s", error.description().c_str());
    }
}

// The drawing's external references are read with it, still on the loading thread; one that cannot be
// found keeps the status the view's load-fail hint looks for.
void ResolveLoadedReferences(TLoadCADThreadData& load) {
    if (!load.database) {
        return;
    }
    try {
        if (const int failed = odDbResolveAllXrefs(load.database); failed > 0) {
            LogDebug(L"Load cad: %d external reference(s) not loaded", failed);
        }
    } catch (const OdError& error) {
        LogDebug(L"Load cad xref error:%s", error.description().c_str());
    }
}

// What the loading thread does: the read, the audit and the external references.
void ReadAndCheckDrawing(TLoadCADThreadData& load, const std::function<void(float)>& importProgress) {
    ReadDrawingFile(load, importProgress);
    AuditLoadedDrawing(load);
    ResolveLoadedReferences(load);
}

// The one read started ahead of its open: who took it (a loader's serial) and whether it is done.
struct TReadAhead {
    std::mutex lock;
    std::shared_ptr<TLoadCADThreadData> load;
    std::shared_ptr<CODAThreadHelper> thread;
    bool done = false;
    bool closed = false;  // given up: finishes unseen
    std::uint64_t adopter = 0;
};

TReadAhead& ReadAheadSlot() {
    static auto* slot = new TReadAhead;
    return *slot;
}

bool SameDrawingPath(const std::wstring& a, const std::wstring& b) {
    return a == b || np::ResolvePath(a) == np::ResolvePath(b);
}

}  // namespace

void CCadDrawingLoader::ReadAhead(const std::wstring& path) {
    TReadAhead& slot = ReadAheadSlot();
    std::lock_guard lock(slot.lock);
    if (slot.load) {
        return;
    }
    // A plain file only: a pipe or a device could keep the read (and the end of the program) waiting.
    std::error_code error;
    if (!std::filesystem::is_regular_file(np::ResolvePath(path), error)) {
        return;
    }
    auto load = std::make_shared<TLoadCADThreadData>();
    load->path = path;
    try {
        load->services = CQZDbHostAppServices::CreateObject();
        load->reactor = CQZDatabaseReactor::CreateObject();
    } catch (const OdError& error) {
        LogDebug(L"Read ahead error:%s", error.description().c_str());
        return;
    }
    slot.done = slot.closed = false;
    slot.adopter = 0;
    slot.load = load;
    slot.thread = CODAThreadHelper::Create(
        [load] {
            ReadAndCheckDrawing(*load, {});
            TReadAhead& done = ReadAheadSlot();
            std::lock_guard finished(done.lock);
            if (done.load != load) {
                return;
            }
            done.done = true;
            if (done.adopter) {
                const std::uint64_t serial = done.adopter;
                PostUITask([serial, load] { ApplyLoadedDrawing(serial, load); });
            }
            if (done.adopter || done.closed) {
                // Taken or given up: the slot lets it go (a drawing nobody took is freed here).
                done.load.reset();
                done.thread.reset();
            }
        },
        1);
    if (!slot.thread || !slot.thread->GetData() || !slot.thread->GetData()->thread) {
        slot.load.reset();
        slot.thread.reset();
    }
}

void CCadDrawingLoader::DropReadAhead() {
    TReadAhead& slot = ReadAheadSlot();
    std::shared_ptr<CODAThreadHelper> thread;
    {
        std::lock_guard lock(slot.lock);
        slot.closed = true;
        thread = slot.thread;
    }
    // The read uses the kit, which ends after this: it is waited for, however long it takes.
    if (thread && thread->GetData() && thread->GetData()->thread) {
        WaitForSingleObject(thread->GetData()->thread, INFINITE);
    }
    std::lock_guard lock(slot.lock);
    slot.load.reset();
    slot.thread.reset();
}

bool CCadDrawingLoader::AdoptReadAhead(const std::wstring& path, std::function<void(int)>& completion) {
    TReadAhead& slot = ReadAheadSlot();
    std::lock_guard lock(slot.lock);
    if (!slot.load || slot.closed || slot.adopter) {
        return false;
    }
    if (!SameDrawingPath(slot.load->path, path)) {
        // Only the first open may take it: a later one could be of a file changed since.
        slot.closed = true;
        if (slot.done) {
            slot.load.reset();
            slot.thread.reset();
        }
        return false;
    }
    std::shared_ptr<TLoadCADThreadData> load = slot.load;
    load->completion = std::move(completion);
    m_current = load;
    m_thread = slot.thread;
    // Safe while the read runs: the reactor joins the drawing only when it is applied.
    ConnectReactor(*load);
    const std::uint64_t serial = m_serial;
    if (slot.done) {
        PostUITask([serial, load] { ApplyLoadedDrawing(serial, load); });
        slot.load.reset();
        slot.thread.reset();
    } else {
        slot.adopter = serial;
    }
    return true;
}

void CCadDrawingLoader::ConnectReactor(TLoadCADThreadData& load) const {
    if (!load.reactor) {
        return;
    }
    const std::uint64_t serial = m_serial;
    load.reactor->SetCallback([serial](const OdRxObject* object, QZDatabaseReactorType type) {
        if (CCadDrawingLoader* self = FindLive(serial); self && self->m_target) {
            self->m_target->OnDatabaseEvent(object, type);
        }
    });
}

void CCadDrawingLoader::StartPopup(TLoadCADThreadData& load) const {
    CXFrame* host = m_target ? m_target->GetLoadHostElement() : nullptr;
    load.popup = host ? CreateCadProgressPopup(host) : nullptr;
    TLoadCADThreadData* raw = &load;
    const std::uint64_t serial = m_serial;
    load.popupTimer = SetUITimer(kPopupDelayMs, [serial, raw] { ShowOpeningPopup(serial, raw); });
}

void CCadDrawingLoader::Start(const std::wstring& path, int t3Copy, int fromCache,
                              const std::vector<std::wstring>& extraFolders, std::function<void(int)> completion,
                              int importKind) {
    CancelLoad();
    if (CCadFileMge* records = CCadFileMge::Existing(); records && !t3Copy && importKind == kImportNone) {
        records->AddBrowseRecord(path);
    }
    // Read while the window was made: taken over as it is (its progress is not shown, the read having
    // begun before there was a popup to show it in).
    if (!t3Copy && !fromCache && extraFolders.empty() && importKind == kImportNone && AdoptReadAhead(path, completion)) {
        StartPopup(*m_current);
        return;
    }
    auto load = std::make_shared<TLoadCADThreadData>();
    load->path = path;
    load->t3Copy = t3Copy;
    load->fromCache = fromCache;
    load->imported = importKind;
    load->completion = std::move(completion);
    StartPopup(*load);
    m_current = load;

    try {
        load->services = CQZDbHostAppServices::CreateObject();
        std::vector<std::wstring> folders;
        for (const std::wstring& folder : extraFolders) {
            folders.push_back(np::WithTrailingSeparator(folder));
        }
        load->services->AddSearchFolders(folders);
        load->reactor = CQZDatabaseReactor::CreateObject();
        ConnectReactor(*load);
        const std::uint64_t serial = m_serial;
        TLoadCADThreadData* raw = load.get();
        if (importKind == kImportNone) {
            load->services->SetProgressCallback([serial, raw](int phase, int percent) {
                PostUITask([serial, raw, phase, percent] { ShowReadProgress(serial, raw, phase, percent); });
            });
        }
    } catch (const OdError& error) {
        // The program's kit classes are missing: the read cannot start, which the apply step reports.
        LogDebug(L"Load cad error:%s", error.description().c_str());
        load->services.release();
        load->reactor.release();
    }

    const std::uint64_t serial = m_serial;
    auto work = [serial, load] {
        if (load->services) {
            TLoadCADThreadData* raw = load.get();
            ReadAndCheckDrawing(*load, [serial, raw](float fraction) {
                PostUITask([serial, raw, fraction] { ShowImportProgress(serial, raw, fraction); });
            });
        }
        PostUITask([serial, load] { ApplyLoadedDrawing(serial, load); });
    };
    m_thread = CODAThreadHelper::Create(work, 1);
    if (!m_thread || !m_thread->GetData() || !m_thread->GetData()->thread) {
        // No thread: the load fails like an unreadable file instead of hanging.
        LogDebug(L"Load cad error:the loader thread could not be started");
        m_thread.reset();
        PostUITask([serial, load] { ApplyLoadedDrawing(serial, load); });
    }
}

void CCadDrawingLoader::ShowReadProgress(std::uint64_t serial, TLoadCADThreadData* load, int phase,
                                         int percent) {
    CCadDrawingLoader* self = FindLive(serial);
    if (!self || self->m_current.get() != load || !load->popup) {
        return;
    }
    if (phase == 1) {
        load->popup->SetProgress(0.1 * percent / 100.0);
    } else if (phase == 2) {
        load->popup->SetProgress(0.1 + 0.4 * percent / 100.0);
    }
}

void CCadDrawingLoader::ShowImportProgress(std::uint64_t serial, TLoadCADThreadData* load, float fraction) {
    CCadDrawingLoader* self = FindLive(serial);
    if (!self || self->m_current.get() != load || !load->popup) {
        return;
    }
    load->popup->SetProgress(0.7 * fraction);
}

void CCadDrawingLoader::ShowOpeningPopup(std::uint64_t serial, TLoadCADThreadData* load) {
    CCadDrawingLoader* self = FindLive(serial);
    if (!self || self->m_current.get() != load) {
        return;
    }
    if (load->popupTimer) {
        KillUITimer(load->popupTimer);
        load->popupTimer = 0;
    }
    if (!load->popup) {
        return;
    }
    load->popup->SetText(load->t3Copy && !load->fromCache ? L"重新加载" : L"正在打开");
    std::weak_ptr<ICadProgressPopup> popup = load->popup;
    // The close button only hides the popup: the load goes on.
    load->popup->Show([popup] {
        if (auto shown = popup.lock()) {
            shown->Hide();
        }
    });
}

void CCadDrawingLoader::ApplyLoadedDrawing(std::uint64_t serial, std::shared_ptr<TLoadCADThreadData> load) {
    if (load->services) {
        load->services->SetProgressCallback({});
    }
    CCadDrawingLoader* self = FindLive(serial);
    if (load->cancelled || !self || self->m_current != load) {
        load->database.release();
        load->reactor.release();
        load->services.release();
        if (self && load->completion) {
            load->completion(0);
        }
        return;
    }
    if (load->database) {
        self->m_thread.reset();
        std::vector<std::wstring> missingFonts;
        try {
            if (load->reactor) {
                load->database->addReactor(load->reactor.get());
            }
            // Marks are written under this name; it must exist before the first one.
            EnsureProgramRegApp(load->database.get());
        } catch (const OdError& error) {
            LogDebug(L"Apply cad error:%s", error.description().c_str());
        }
        try {
            CheckStyleFonts(load->database.get(), missingFonts);
        } catch (const OdError& error) {
            // The drawing opens with the fonts it has; substitutes stand in for the rest.
            LogDebug(L"Check style fonts error:%s", error.description().c_str());
            missingFonts.clear();
        }
        if (self->m_target) {
            self->m_target->TakeLoadedDrawing(load, missingFonts);
        }
        if (load->completion) {
            load->completion(1);
        }
        return;
    }
    self->m_thread.reset();
    load->reactor.release();
    load->services.release();
    if (load->popupTimer) {
        KillUITimer(load->popupTimer);
        load->popupTimer = 0;
    }
    if (load->popup) {
        load->popup->Hide();
    }
    self->m_current.reset();
    if (CCadFileMge* records = CCadFileMge::Existing(); records && !load->t3Copy) {
        records->RemoveBrowseRecordByPath(load->path);
        CThumnailImageMge::GetInstance()->RemoveThumbnails(load->path);
    }
    FailureBox()(CODAContext::GetInstance()->m_ownerWindow, load->path);
    if (load->completion) {
        load->completion(0);
    }
}
