// The spooler calls over the printer catalog: enumeration, printer handles, printer information,
// DEVMODEs and device capabilities.
#include <cstring>
#include <cwchar>
#include <memory>
#include <mutex>
#include <set>

#include "platform/core/WinError.h"
#include "platform/print/PrinterCatalog.h"
#include "platform/print/WinSpool.h"
#include "platform/print/PrinterPropertiesDialog.h"
#include "platform/win/MessageBox.h"
#include "platform/win/ScriptedAnswers.h"

using namespace np::print;

namespace {

// A printer handle: the printer as it was when opened, and the DEVMODE its information hands out.
struct TPrinterHandle {
    // A snapshot: later changes to the queue do not show until the printer is opened again.
    TPrinter printer;
    // The catalog's defaults with the opener's DEVMODE merged over them; SetPrinterW merges
    // further changes in.
    DEVMODEW devMode;
};

std::mutex& HandleMutex() {
    static std::mutex m;
    return m;
}
// The open handles, to be touched only under HandleMutex. The set is allocated once and never
// destroyed, so a call during program exit still finds it.
std::set<TPrinterHandle*>& Handles() {
    static auto* handles = new std::set<TPrinterHandle*>;
    return *handles;
}

// The value is only compared with the registered pointers and not dereferenced, so a null or
// foreign handle simply gives null. The lock covers the lookup, not the later use of the result.
TPrinterHandle* LookupHandle(HANDLE h) {
    std::lock_guard lock(HandleMutex());
    auto* p = static_cast<TPrinterHandle*>(h);
    return Handles().count(p) ? p : nullptr;
}

// Lays out structures followed by their strings and DEVMODEs in one caller buffer.
class InfoWriter {
public:
    // fixed is the space for the structures at the front; strings and DEVMODEs are placed after
    // it. With a null buffer nothing is written and only the size is counted.
    InfoWriter(LPBYTE buffer, DWORD size, size_t fixed) : m_buffer(buffer), m_size(size), m_used(fixed) {}
    // Returns the address of the copy inside the buffer, or null while measuring. The terminating
    // zero is counted and copied too.
    LPWSTR String(const std::wstring& s) {
        const size_t bytes = (s.size() + 1) * sizeof(wchar_t);
        LPWSTR at = static_cast<LPWSTR>(Take(bytes, alignof(wchar_t)));
        if (at) {
            std::wmemcpy(at, s.c_str(), s.size() + 1);
        }
        return at;
    }
    LPDEVMODEW DevMode(const DEVMODEW& dm) {
        auto* at = static_cast<LPDEVMODEW>(Take(sizeof(DEVMODEW), alignof(DEVMODEW)));
        if (at) {
            *at = dm;
        }
        return at;
    }
    size_t Needed() const { return m_used; }
    bool Fits() const { return m_buffer && m_used <= m_size; }

private:
    // Rounds the offset up to the alignment, then reserves the bytes. From offset 10, 12 bytes
    // aligned to 4 start at 12 and leave m_used at 24. The offset advances even when the bytes do
    // not fit, so that Needed gives the full size at the end.
    void* Take(size_t bytes, size_t align) {
        m_used = (m_used + align - 1) / align * align;
        void* at = m_buffer && m_used + bytes <= m_size ? m_buffer + m_used : nullptr;
        m_used += bytes;
        return at;
    }
    LPBYTE m_buffer;
    DWORD m_size;
    size_t m_used;
};

DWORD Attributes(const TPrinter& p) {
    DWORD a = p.builtIn ? PRINTER_ATTRIBUTE_LOCAL : PRINTER_ATTRIBUTE_NETWORK;
    if (p.isDefault) {
        a |= PRINTER_ATTRIBUTE_DEFAULT;
    }
    return a;
}

// Fills the level's structure for printer at `info` (null while measuring).
void WriteInfo(DWORD level, const TPrinter& p, const DEVMODEW& dm, void* info, InfoWriter& w) {
    // The calls on w must be the same for measuring and for writing, because the measured size is
    // what the second pass relies on. Members not set here stay zero.
    if (level == 2) {
        PRINTER_INFO_2W v{};
        v.pPrinterName = w.String(p.name);
        v.pShareName = w.String(L"");
        v.pPortName = w.String(p.uri);
        v.pDriverName = w.String(p.driver);
        v.pComment = w.String(p.comment);
        v.pLocation = w.String(p.location);
        v.pDevMode = w.DevMode(dm);
        v.pPrintProcessor = w.String(L"pdf");
        v.pDatatype = w.String(L"application/pdf");
        v.Attributes = Attributes(p);
        v.Status = p.paused ? PRINTER_STATUS_PAUSED : 0;
        if (info) {
            *static_cast<PRINTER_INFO_2W*>(info) = v;
        }
    } else if (level == 4) {
        PRINTER_INFO_4W v{};
        v.pPrinterName = w.String(p.name);
        v.Attributes = Attributes(p);
        if (info) {
            *static_cast<PRINTER_INFO_4W*>(info) = v;
        }
    } else {
        // Reached for level 5 only, as both callers reject levels other than 2, 4 and 5.
        PRINTER_INFO_5W v{};
        v.pPrinterName = w.String(p.name);
        v.pPortName = w.String(p.uri);
        v.Attributes = Attributes(p);
        v.DeviceNotSelectedTimeout = 15000;
        v.TransmissionRetryTimeout = 45000;
        if (info) {
            *static_cast<PRINTER_INFO_5W*>(info) = v;
        }
    }
}

size_t InfoSize(DWORD level) {
    return level == 2 ? sizeof(PRINTER_INFO_2W) : level == 4 ? sizeof(PRINTER_INFO_4W) : sizeof(PRINTER_INFO_5W);
}

// Writes count structures; FALSE with ERROR_INSUFFICIENT_BUFFER when they do not fit.
BOOL WriteInfos(DWORD level, const std::vector<TPrinter>& printers, const std::vector<DEVMODEW>& modes,
                LPBYTE buffer, DWORD cbBuf, LPDWORD pcbNeeded) {
    // All structures come first, as one array, and the variable data of all printers follows.
    const size_t fixed = InfoSize(level) * printers.size();
    // A first pass without a buffer finds the exact size, so nothing is written to a buffer that
    // is too small.
    InfoWriter measure(nullptr, 0, fixed);
    for (size_t i = 0; i < printers.size(); ++i) {
        WriteInfo(level, printers[i], modes[i], nullptr, measure);
    }
    // Reported on success as well as on failure, so a caller can ask with a null buffer, allocate
    // and call again.
    if (pcbNeeded) {
        *pcbNeeded = static_cast<DWORD>(measure.Needed());
    }
    if (!buffer || cbBuf < measure.Needed()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    InfoWriter w(buffer, cbBuf, fixed);
    for (size_t i = 0; i < printers.size(); ++i) {
        // Structure i goes to its slot in the array, while its strings are appended wherever w has
        // got to.
        WriteInfo(level, printers[i], modes[i], buffer + InfoSize(level) * i, w);
    }
    return TRUE;
}

np::win::ScriptedAnswers<TPrinterPropertiesAnswer, TPrinterPropertiesRequest>& ScriptedProperties() {
    static auto* answers = new np::win::ScriptedAnswers<TPrinterPropertiesAnswer, TPrinterPropertiesRequest>;
    return *answers;
}

std::mutex& ProviderMutex() {
    static std::mutex m;
    return m;
}
PrinterPropertiesProvider& Provider() {
    static auto* provider = new PrinterPropertiesProvider;
    return *provider;
}

// The properties dialog on dm; false when cancelled.
bool PromptProperties(HWND owner, const TPrinter& printer, DEVMODEW& dm) {
    // Asks for the choices, starting from dm. A scripted answer comes first, then an installed
    // provider, and the real dialog only if there is neither.
    TPrinterPropertiesRequest request;
    request.owner = owner;
    request.printer = printer.name;
    // Names and numbers are pushed together, which keeps their indexes in step as the dialog
    // requires.
    for (const TPaper& p : printer.papers) {
        request.paperNames.push_back(p.name);
        request.paperNumbers.push_back(p.number);
    }
    request.colorDevice = printer.color;
    request.duplexDevice = printer.duplex;
    request.devMode = dm;
    TPrinterPropertiesAnswer answer;
    if (!ScriptedProperties().Next(request, answer)) {
        PrinterPropertiesProvider provider;
        {
            // The provider is copied under the lock and called after it is released. It may wait
            // for a person, and it may itself call SetPrinterPropertiesProvider, which would
            // deadlock if the mutex were still held.
            std::lock_guard lock(ProviderMutex());
            provider = Provider();
        }
        answer = provider ? provider(request) : RunPrinterPropertiesDialog(request);
    }
    if (!answer.ok) {
        return false;
    }
    // Merged rather than assigned, so fields the answer does not flag in dmFields keep their
    // values from dm.
    MergeDevMode(dm, answer.devMode);
    return true;
}

}  // namespace

namespace np::print {

// An empty provider brings back the built-in dialog.
void SetPrinterPropertiesProvider(PrinterPropertiesProvider provider) {
    std::lock_guard lock(ProviderMutex());
    Provider() = std::move(provider);
}

void PushScriptedPrinterPropertiesAnswer(TPrinterPropertiesAnswer answer) {
    ScriptedProperties().Push(std::move(answer));
}

std::vector<TPrinterPropertiesRequest> TakeAskedPrinterProperties() {
    return ScriptedProperties().TakeAsked();
}

void ClearScriptedPrinterProperties() {
    ScriptedProperties().Clear();
}

// Sizes and margins are passed on in hundredths of a millimetre. An unknown printer gives an empty
// list.
std::vector<TPrinterPaperInfo> PrinterPapers(const std::wstring& printer) {
    std::vector<TPrinterPaperInfo> out;
    if (std::optional<TPrinter> p = FindPrinter(printer)) {
        for (const TPaper& paper : p->papers) {
            out.push_back(TPrinterPaperInfo{Widen(paper.media), paper.name, paper.width, paper.length, paper.left,
                                            paper.top, paper.right, paper.bottom});
        }
    }
    return out;
}

}  // namespace np::print

BOOL EnumPrintersW(DWORD flags, LPWSTR name, DWORD level, LPBYTE buffer, DWORD cbBuf, LPDWORD pcbNeeded,
                   LPDWORD pcReturned) {
    // Cleared before any check, so each failure below reports no printers.
    if (pcReturned) {
        *pcReturned = 0;
    }
    if (level != 2 && level != 4 && level != 5) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    // Only level 2 hands out a DEVMODE, so the other levels spare each queue the question about
    // its papers.
    std::vector<TPrinter> printers = ListPrinters(level == 2);
    // Both filters apply when both flags are given: a named printer is then kept only if it is
    // also the default.
    if (flags & PRINTER_ENUM_DEFAULT) {
        std::erase_if(printers, [](const TPrinter& p) { return !p.isDefault; });
    }
    if ((flags & PRINTER_ENUM_NAME) && name && *name) {
        std::erase_if(printers, [&](const TPrinter& p) { return p.name != name; });
    }
    // Runs parallel to printers, so it is built after the filters; WriteInfos indexes both with
    // the same i.
    std::vector<DEVMODEW> modes;
    for (const TPrinter& p : printers) {
        modes.push_back(DefaultDevMode(p));
    }
    if (!WriteInfos(level, printers, modes, buffer, cbBuf, pcbNeeded)) {
        return FALSE;
    }
    if (pcReturned) {
        *pcReturned = static_cast<DWORD>(printers.size());
    }
    return TRUE;
}

// size counts characters, not bytes, and includes the terminating zero: a name of 3 characters
// needs 4. It receives the needed count on success and when the buffer is null or too small.
BOOL GetDefaultPrinterW(LPWSTR buffer, LPDWORD size) {
    if (!size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    for (const TPrinter& p : ListPrinters(false)) {
        if (!p.isDefault) {
            continue;
        }
        const DWORD needed = static_cast<DWORD>(p.name.size() + 1);
        if (!buffer || *size < needed) {
            *size = needed;
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        std::wmemcpy(buffer, p.name.c_str(), needed);
        *size = needed;
        return TRUE;
    }
    // Reached when no printer is marked as the default.
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
}

BOOL OpenPrinterW(LPWSTR name, HANDLE* printer, PRINTER_DEFAULTSW* defaults) {
    if (!printer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *printer = nullptr;
    // A null name is treated as an unknown printer.
    std::optional<TPrinter> found = name ? FindPrinter(name) : std::nullopt;
    if (!found) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return FALSE;
    }
    auto handle = std::make_unique<TPrinterHandle>();
    handle->printer = std::move(*found);
    handle->devMode = DefaultDevMode(handle->printer);
    // The caller's DEVMODE overrides the defaults only in the fields it flags.
    if (defaults && defaults->pDevMode) {
        MergeDevMode(handle->devMode, *defaults->pDevMode);
    }
    // The handle is registered before unique_ptr gives it up, so it is still freed if the
    // insertion throws.
    std::lock_guard lock(HandleMutex());
    Handles().insert(handle.get());
    *printer = handle.release();
    return TRUE;
}

BOOL ClosePrinter(HANDLE printer) {
    // Declared outside the locked block so that the printer data is freed after the mutex is
    // released.
    std::unique_ptr<TPrinterHandle> handle;
    {
        std::lock_guard lock(HandleMutex());
        auto* p = static_cast<TPrinterHandle*>(printer);
        // Erasing decides who owns the handle: a second close of the same value finds nothing,
        // fails and frees nothing.
        if (!Handles().erase(p)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        handle.reset(p);
    }
    return TRUE;
}

BOOL GetPrinterW(HANDLE printer, DWORD level, LPBYTE buffer, DWORD cbBuf, LPDWORD pcbNeeded) {
    TPrinterHandle* h = LookupHandle(printer);
    if (!h) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (level != 2 && level != 4 && level != 5) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    // Answers from the handle alone, without asking CUPS; one-element lists let it share the
    // writer with EnumPrintersW.
    return WriteInfos(level, {h->printer}, {h->devMode}, buffer, cbBuf, pcbNeeded);
}

BOOL SetPrinterW(HANDLE printer, DWORD level, LPBYTE info, DWORD command) {
    TPrinterHandle* h = LookupHandle(printer);
    if (!h) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Level 0 without data carries a command for the printer; only command 0, which does nothing,
    // succeeds.
    if (level == 0 && info == nullptr) {
        return command == 0 ? TRUE : (SetLastError(ERROR_NOT_SUPPORTED), FALSE);
    }
    if (level != 2 || !info) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    const auto* v = reinterpret_cast<const PRINTER_INFO_2W*>(info);
    // Only the DEVMODE of the structure is used; a null one succeeds without changing anything. It
    // is merged into the handle's own, so GetPrinterW on this handle returns it from then on.
    if (v->pDevMode) {
        MergeDevMode(h->devMode, *v->pDevMode);
        if (!SaveUserDevMode(h->printer, h->devMode)) {
            SetLastError(ERROR_CANTWRITE);
            return FALSE;
        }
    }
    return TRUE;
}

LONG DocumentPropertiesW(HWND owner, HANDLE printer, LPWSTR deviceName, PDEVMODEW out, PDEVMODEW in,
                         DWORD mode) {
    // A valid handle takes precedence, and deviceName is looked up only without one. Without
    // either the call returns -1.
    TPrinterHandle* h = LookupHandle(printer);
    std::optional<TPrinter> opened;
    if (!h) {
        opened = deviceName ? FindPrinter(deviceName) : std::nullopt;
        if (!opened) {
            SetLastError(ERROR_INVALID_HANDLE);
            return -1;
        }
    }
    const TPrinter& p = h ? h->printer : *opened;
    // Mode 0 only asks how large a buffer the DEVMODE needs.
    if (mode == 0) {
        return sizeof(DEVMODEW);
    }
    // The layers go on in a fixed order: the handle's or the printer's defaults, then the caller's
    // input, then the dialog's choices. The dialog therefore opens showing the input.
    DEVMODEW dm = h ? h->devMode : DefaultDevMode(p);
    if ((mode & DM_IN_BUFFER) && in) {
        MergeDevMode(dm, *in);
    }
    if (mode & DM_IN_PROMPT) {
        // Cancelling returns before the output is written, so the caller's DEVMODE stays as it
        // was.
        if (!PromptProperties(owner, p, dm)) {
            return IDCANCEL;
        }
    }
    if ((mode & DM_OUT_BUFFER) && out) {
        *out = dm;
    }
    return IDOK;
}

int DeviceCapabilitiesW(LPCWSTR device, LPCWSTR, WORD capability, LPWSTR output, const DEVMODEW*) {
    std::optional<TPrinter> p = device ? FindPrinter(device) : std::nullopt;
    if (!p) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return -1;
    }
    // For the paper lists a null output just returns this count, which tells the caller how much
    // room to provide. No buffer size is passed, so the caller must have made room for all
    // entries.
    const int count = static_cast<int>(p->papers.size());
    switch (capability) {
        case DC_PAPERS:
            if (output) {
                auto* numbers = reinterpret_cast<WORD*>(output);
                for (int i = 0; i < count; ++i) {
                    numbers[i] = static_cast<WORD>(p->papers[i].number);
                }
            }
            return count;
        case DC_PAPERSIZE:
            if (output) {
                // Adding 5 before dividing by 10 rounds to the nearest tenth: 18415 becomes 1842
                // and 18414 becomes 1841.
                auto* sizes = reinterpret_cast<POINT*>(output);
                for (int i = 0; i < count; ++i) {
                    // Tenths of a millimetre, rounded as drivers report them.
                    sizes[i] = POINT{(p->papers[i].width + 5) / 10, (p->papers[i].length + 5) / 10};
                }
            }
            return count;
        case DC_PAPERNAMES:
            if (output) {
                for (int i = 0; i < count; ++i) {
                    // Each name has a slot of 64 characters, so name 2 starts at 128. Clearing the
                    // slot and copying at most 63 characters keeps longer names terminated.
                    wchar_t* at = output + 64 * i;
                    std::wmemset(at, 0, 64);
                    std::wcsncpy(at, p->papers[i].name.c_str(), 63);
                }
            }
            return count;
        case DC_ENUMRESOLUTIONS:
            if (output) {
                // One resolution is reported as a pair, horizontal then vertical, so the output
                // needs room for two LONGs although the count returned is 1.
                auto* res = reinterpret_cast<LONG*>(output);
                res[0] = p->dpi;
                res[1] = p->dpi;
            }
            return 1;
        case DC_COLORDEVICE:
            return p->color ? 1 : 0;
        case DC_DUPLEX:
            return p->duplex ? 1 : 0;
        case DC_COPIES:
            // The same limit as kMaxCopies in the properties dialog.
            return 999;
        default:
            SetLastError(ERROR_NOT_SUPPORTED);
            return -1;
    }
}
