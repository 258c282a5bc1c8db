// Printer DCs and their documents: pages into a PDF on Cairo, the PDF to CUPS or to a file.
#include "platform/print/PrintDoc.h"

#include <cairo-pdf.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include "platform/core/WinError.h"
#include "platform/print/PrinterCatalog.h"
#include "platform/win/CommonDialogs.h"

using namespace np::print;

namespace {

// Implements the GDI printing calls: CreateDCW fixes printer, paper and page geometry, StartDocW
// opens a temporary PDF, StartPage and EndPage draw its pages, and EndDoc copies the PDF to a file
// for the built-in printer or sends it to CUPS. The state lives in one TDocument per printer DC,
// found by handle in a map under a mutex. Calls must come in that order, and a DC can carry
// several documents in turn. For a CUPS printer the job is created at StartDocW, before there is a
// PDF, so the paths that give up a document also cancel the job.
struct TDocument {
    TPrinter printer;
    DEVMODEW devMode;
    TPaper paper;
    TGdiPageGeometry page;
    std::string pdfPath;  // the pages while the document is open
    // Non-null marks the document as open: StartDocW refuses a second document while it is set,
    // and StartPage and EndDoc refuse to work without it.
    cairo_surface_t* pdf = nullptr;
    double widthPt = 0, heightPt = 0;  // the paper in points, as the DEVMODE turns it
    std::wstring output;  // the built-in printer's file
    // CreateCupsJob sets these three together and ReleaseCups clears them; they stay null for the
    // built-in printer.
    http_t* http = nullptr;
    cups_dest_t* dest = nullptr;
    cups_dinfo_t* info = nullptr;
    // 0 when there is no job to cancel: for the built-in printer, before StartDocW, and again once
    // CUPS has taken the document.
    int jobId = 0;
    bool pageOpen = false;
    int pages = 0;
};

std::mutex& DocMutex() {
    static std::mutex m;
    return m;
}
// Allocated once and never destroyed, so a DC deleted while the program exits still finds the map.
std::map<HDC, std::shared_ptr<TDocument>>& Documents() {
    static auto* docs = new std::map<HDC, std::shared_ptr<TDocument>>;
    return *docs;
}

// Hands out shared ownership, so the document outlives the caller's work on it even if the DC is
// deleted and its map entry erased meanwhile. Null means the handle has no entry here.
std::shared_ptr<TDocument> DocumentOf(HDC dc) {
    std::lock_guard lock(DocMutex());
    auto it = Documents().find(dc);
    return it == Documents().end() ? nullptr : it->second;
}

// An inch is 2540 hundredths of a millimetre: 21000 (210 mm) at 600 dpi is 4960.6, rounded to 4961
// pixels.
int Pixels(int hundredthsMm, int dpi) {
    return static_cast<int>(std::lround(hundredthsMm * dpi / 2540.0));
}

// The page of paper at dpi in the DEVMODE's orientation; landscape turns the portrait page a quarter
// to the left, as Windows drivers do, so its margins turn with it.
TGdiPageGeometry PageOf(const TPaper& paper, const DEVMODEW& dm, bool color) {
    TGdiPageGeometry g;
    // Windows also stores named qualities such as draft or high here, as negative numbers; those
    // and zero fall back to 600 dpi. A missing vertical resolution follows the horizontal one.
    g.dpiX = dm.dmPrintQuality > 0 ? dm.dmPrintQuality : 600;
    g.dpiY = dm.dmYResolution > 0 ? dm.dmYResolution : g.dpiX;
    int w = paper.width, l = paper.length;
    int left = paper.left, top = paper.top, right = paper.right, bottom = paper.bottom;
    if (dm.dmOrientation == DMORIENT_LANDSCAPE) {
        std::swap(w, l);
        // Each margin takes the value of the edge that turns into its place, and the old left is
        // saved because it is overwritten first. Portrait margins left 1, top 2, right 3, bottom 4
        // become left 2, top 3, right 4, bottom 1.
        const int oldLeft = left;
        left = top;
        top = right;
        right = bottom;
        bottom = oldLeft;
    }
    g.physicalWidth = Pixels(w, g.dpiX);
    g.physicalHeight = Pixels(l, g.dpiY);
    g.offsetX = Pixels(left, g.dpiX);
    g.offsetY = Pixels(top, g.dpiY);
    // Margins are rounded one by one and subtracted in pixels, so offset, printable width and
    // right margin add up exactly to the physical width. With 5 mm margins on 210 mm at 600 dpi:
    // 4961 - 118 - 118 = 4725.
    g.printableWidth = g.physicalWidth - g.offsetX - Pixels(right, g.dpiX);
    g.printableHeight = g.physicalHeight - g.offsetY - Pixels(bottom, g.dpiY);
    g.color = color && dm.dmColor != DMCOLOR_MONOCHROME;
    return g;
}

// Maps the IPP statuses that have a close Windows error. Everything else becomes
// ERROR_GEN_FAILURE, including a success status that came without a usable job id.
DWORD ErrorFromIpp(ipp_status_t status) {
    switch (status) {
        case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS:
        case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
            return ERROR_NOT_READY;
        case IPP_STATUS_ERROR_NOT_FOUND:
            return ERROR_INVALID_PRINTER_NAME;
        case IPP_STATUS_ERROR_FORBIDDEN:
        case IPP_STATUS_ERROR_NOT_AUTHORIZED:
            return ERROR_ACCESS_DENIED;
        case IPP_STATUS_ERROR_DOCUMENT_FORMAT_NOT_SUPPORTED:
            return ERROR_UNSUPPORTED_TYPE;
        default:
            return ERROR_GEN_FAILURE;
    }
}

// Each pointer is cleared once freed, so a repeated call does nothing; EndDoc or Abort may already
// have released what the DC's deletion releases again. The connection goes last, after the data
// obtained through it.
void ReleaseCups(TDocument& doc) {
    if (doc.info) {
        cupsFreeDestInfo(doc.info);
        doc.info = nullptr;
    }
    if (doc.dest) {
        cupsFreeDests(1, doc.dest);
        doc.dest = nullptr;
    }
    if (doc.http) {
        httpClose(doc.http);
        doc.http = nullptr;
    }
}

// Closes the surface before removing its file, and clears both fields so that a second call finds
// nothing to do. It also serves when only one of the two is set, as in EndDoc after the surface is
// destroyed.
void DropPdf(TDocument& doc) {
    if (doc.pdf) {
        cairo_surface_destroy(doc.pdf);
        doc.pdf = nullptr;
    }
    if (!doc.pdfPath.empty()) {
        std::remove(doc.pdfPath.c_str());
        doc.pdfPath.clear();
    }
}

// Ends the document without printing: the job (when CUPS has one) is cancelled.
void Abort(HDC dc, TDocument& doc) {
    // The GDI page draws on the PDF surface, so it is dropped before DropPdf destroys that
    // surface.
    GdiDropPrinterPage(dc);
    doc.pageOpen = false;
    DropPdf(doc);
    if (doc.http && doc.dest && doc.jobId > 0) {
        if (cupsCancelDestJob(doc.http, doc.dest, doc.jobId) != IPP_STATUS_OK) {
            Log("Print--CUPS--cancel job %d: %s", doc.jobId, cupsLastErrorString());
        }
    }
    doc.jobId = 0;
    // Must follow the cancel, which still needs the connection and the destination.
    ReleaseCups(doc);
}

// The job's attributes from the DEVMODE: copies, paper, colour, orientation and sides (CUPS's PDF filter
// then lays the landscape pages on the upright paper with a page rotation).
int JobOptions(const TDocument& doc, cups_option_t** options) {
    // Each cupsAdd call may reallocate the array and returns the new count, so n is threaded
    // through them all. The caller frees the array with cupsFreeOptions.
    int n = 0;
    const int copies = doc.devMode.dmCopies > 0 ? doc.devMode.dmCopies : 1;
    n = cupsAddIntegerOption("copies", copies, n, options);
    n = cupsAddOption("media", doc.paper.media.c_str(), n, options);
    n = cupsAddOption("print-color-mode", doc.page.color ? "color" : "monochrome", n, options);
    n = cupsAddIntegerOption("orientation-requested",
                             doc.devMode.dmOrientation == DMORIENT_LANDSCAPE ? IPP_ORIENT_LANDSCAPE
                                                                             : IPP_ORIENT_PORTRAIT,
                             n, options);
    // Sides are sent only if the printer can do duplex and the DEVMODE marks its duplex field as
    // set; otherwise the queue's own default applies.
    if (doc.printer.duplex && (doc.devMode.dmFields & DM_DUPLEX)) {
        n = cupsAddOption("sides", SidesOfDuplex(doc.devMode.dmDuplex), n, options);
    }
    return n;
}

bool CreateCupsJob(TDocument& doc, const std::string& title) {
    doc.http = ConnectCups();
    if (!doc.http) {
        SetLastError(ERROR_NOT_CONNECTED);
        return false;
    }
    doc.dest = cupsGetNamedDest(doc.http, Narrow(doc.printer.name).c_str(), nullptr);
    // Without a destination there is nothing to query, so info stays null and the one test below
    // covers both failures.
    doc.info = doc.dest ? cupsCopyDestInfo(doc.http, doc.dest) : nullptr;
    if (!doc.dest || !doc.info) {
        Log("Print--CUPS--no queue %s: %s", Narrow(doc.printer.name).c_str(), cupsLastErrorString());
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        ReleaseCups(doc);
        return false;
    }
    cups_option_t* options = nullptr;
    const int n = JobOptions(doc, &options);
    const ipp_status_t status =
        cupsCreateDestJob(doc.http, doc.dest, doc.info, &doc.jobId, title.c_str(), n, options);
    cupsFreeOptions(n, options);
    // A job id is required as well as a good status, since the document is later sent to that id
    // and a cancel needs it.
    if (status != IPP_STATUS_OK || doc.jobId <= 0) {
        Log("Print--CUPS--job refused: %s", cupsLastErrorString());
        SetLastError(ErrorFromIpp(status));
        doc.jobId = 0;
        ReleaseCups(doc);
        return false;
    }
    return true;
}

// Sends the finished PDF as the job's one document.
bool SendToCups(TDocument& doc, const std::string& title) {
    // The final 1 marks this as the job's last document, so CUPS need not wait for more. CONTINUE
    // means the server is ready for the data.
    if (cupsStartDestDocument(doc.http, doc.dest, doc.info, doc.jobId, title.c_str(), CUPS_FORMAT_PDF, 0,
                              nullptr, 1) != HTTP_STATUS_CONTINUE) {
        Log("Print--CUPS--document refused: %s", cupsLastErrorString());
        SetLastError(ErrorFromIpp(cupsLastError()));
        return false;
    }
    FILE* f = std::fopen(doc.pdfPath.c_str(), "rb");
    bool ok = f != nullptr;
    char buf[65536];
    while (ok) {
        const size_t got = std::fread(buf, 1, sizeof buf, f);
        if (got == 0) {
            break;
        }
        // Any answer but CONTINUE means the server has stopped taking data, and the loop ends.
        ok = cupsWriteRequestData(doc.http, buf, got) == HTTP_STATUS_CONTINUE;
    }
    if (f) {
        std::fclose(f);
    }
    // The request is finished even after a failed open or write, so the exchange begun above is
    // closed before the result is judged.
    const ipp_status_t status = cupsFinishDestDocument(doc.http, doc.dest, doc.info);
    // IPP success codes run up to this one, so a job taken with, say, substituted attributes still
    // counts as sent. If the data could not be passed on, the status is ignored and
    // ERROR_WRITE_FAULT is reported.
    if (!ok || status > IPP_STATUS_OK_EVENTS_COMPLETE) {
        Log("Print--CUPS--document not taken: %s", cupsLastErrorString());
        SetLastError(ok ? ErrorFromIpp(status) : ERROR_WRITE_FAULT);
        return false;
    }
    return true;
}

// Proposes a file name made from the title and stores the user's choice in doc.output. Characters
// that Windows forbids in file names become "_": "Plan 3/4: A" is offered as "Plan 3_4_ A.pdf".
bool AskOutput(TDocument& doc, const std::wstring& title) {
    std::wstring file = title.empty() ? L"Document" : title;
    for (wchar_t& c : file) {
        if (c == L'/' || c == L'\\' || c == L':' || c == L'*' || c == L'?' || c == L'"' || c == L'<' || c == L'>' ||
            c == L'|') {
            c = L'_';
        }
    }
    file += L".pdf";
    std::vector<wchar_t> buffer(4096, 0);
    // At most 4095 characters are copied into the zeroed buffer, so a terminating zero remains
    // even for an overlong title.
    std::wcsncpy(buffer.data(), file.c_str(), buffer.size() - 1);
    OPENFILENAMEW ofn;
    // The filter list ends with two zeros: the one written here and the one the literal adds.
    ofn.lpstrFilter = L"PDF (*.pdf)\0*.pdf\0";
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = static_cast<DWORD>(buffer.size());
    ofn.lpstrDefExt = L"pdf";
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST;
    if (!GetSaveFileNameW(&ofn)) {
        SetLastError(ERROR_CANCELLED);
        return false;
    }
    doc.output = buffer.data();
    return true;
}

}  // namespace

// Only the device name and the DEVMODE are used. A null DEVMODE leaves the printer's defaults; a
// null or unknown device fails with ERROR_INVALID_PRINTER_NAME.
HDC CreateDCW(LPCWSTR, LPCWSTR device, LPCWSTR, const DEVMODEW* devMode) {
    std::optional<TPrinter> printer = device ? FindPrinter(device) : std::nullopt;
    if (!printer) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return nullptr;
    }
    auto doc = std::make_shared<TDocument>();
    doc->devMode = DefaultDevMode(*printer);
    if (devMode) {
        MergeDevMode(doc->devMode, *devMode);
    }
    doc->paper = PaperFor(*printer, doc->devMode);
    doc->page = PageOf(doc->paper, doc->devMode, printer->color);
    const bool landscape = doc->devMode.dmOrientation == DMORIENT_LANDSCAPE;
    // Hundredths of a millimetre to points, 72 to the inch, with the sides swapped for landscape:
    // 21000 by 29700 turned gives about 841.9 by 595.3 points.
    doc->widthPt = (landscape ? doc->paper.length : doc->paper.width) * 72.0 / 2540.0;
    doc->heightPt = (landscape ? doc->paper.width : doc->paper.length) * 72.0 / 2540.0;
    // Moved only now, because the paper and page above are worked out from *printer.
    doc->printer = std::move(*printer);
    // The DC's handle is known once it is made; its deletion drops the document by it.
    auto key = std::make_shared<HDC>(nullptr);
    // The callback holds the shared key, not the document, so the map keeps the lasting reference
    // and erasing the entry lets the document go.
    HDC dc = GdiCreatePrinterDC(doc->page, [key] {
        std::shared_ptr<TDocument> d;
        {
            // The lock covers only taking the entry out of the map; removing the file and talking
            // to CUPS happen after it is released, so other printer DCs are not held up.
            std::lock_guard lock(DocMutex());
            auto it = Documents().find(*key);
            if (it == Documents().end()) {
                return;
            }
            d = it->second;
            Documents().erase(it);
        }
        // A DC deleted with its document open prints nothing of it.
        DropPdf(*d);
        if (d->http && d->dest && d->jobId > 0) {
            cupsCancelDestJob(d->http, d->dest, d->jobId);
        }
        ReleaseCups(*d);
    });
    if (!dc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    *key = dc;
    std::lock_guard lock(DocMutex());
    Documents()[dc] = doc;
    return dc;
}

// Chooses the destination first and opens the PDF second. Returns the CUPS job id, or 1 for the
// built-in printer, which has none; both are positive, as callers of StartDoc expect.
int StartDocW(HDC dc, const DOCINFOW* info) {
    std::shared_ptr<TDocument> doc = DocumentOf(dc);
    if (!doc || !GdiIsPrinterDC(dc)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return SP_ERROR;
    }
    if (doc->pdf) {
        SetLastError(ERROR_BUSY);
        return SP_ERROR;
    }
    const std::wstring title = info && info->lpszDocName ? info->lpszDocName : L"";
    if (doc->printer.builtIn) {
        // A file name given by the caller skips the dialog. It counts only for the built-in
        // printer.
        if (info && info->lpszOutput && *info->lpszOutput) {
            doc->output = info->lpszOutput;
        } else if (!AskOutput(*doc, title)) {
            return SP_ERROR;
        }
    } else if (!CreateCupsJob(*doc, Narrow(title.empty() ? L"Document" : title))) {
        return SP_ERROR;
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/np-print-XXXXXX";
    // mkstemp replaces the X's in path with a unique name and creates the file. The descriptor is
    // closed at once because Cairo opens the file by name.
    const int fd = mkstemp(path.data());
    if (fd < 0) {
        SetLastError(ERROR_CANTWRITE);
        // The CUPS job may already exist here, so the failure goes through Abort, which cancels
        // it.
        Abort(dc, *doc);
        return SP_ERROR;
    }
    close(fd);
    // Stored before the surface is checked, so that Abort removes the temporary file if Cairo
    // fails.
    doc->pdfPath = path;
    doc->pdf = cairo_pdf_surface_create(path.c_str(), doc->widthPt, doc->heightPt);
    // Cairo reports failure through the surface's status, not with a null pointer.
    if (cairo_surface_status(doc->pdf) != CAIRO_STATUS_SUCCESS) {
        SetLastError(ERROR_CANTWRITE);
        Abort(dc, *doc);
        return SP_ERROR;
    }
    if (!title.empty()) {
        cairo_pdf_surface_set_metadata(doc->pdf, CAIRO_PDF_METADATA_TITLE, Narrow(title).c_str());
    }
    cairo_pdf_surface_set_metadata(doc->pdf, CAIRO_PDF_METADATA_CREATOR, "NorvoPlanora");
    doc->pages = 0;
    return doc->jobId > 0 ? doc->jobId : 1;
}

int StartPage(HDC dc) {
    std::shared_ptr<TDocument> doc = DocumentOf(dc);
    if (!doc || !doc->pdf || doc->pageOpen) {
        // A known DC in the wrong state, with no document or with a page already open, gives
        // ERROR_INVALID_FUNCTION; an unknown DC gives ERROR_INVALID_HANDLE. EndPage and EndDoc
        // make the same distinction.
        SetLastError(doc ? ERROR_INVALID_FUNCTION : ERROR_INVALID_HANDLE);
        return SP_ERROR;
    }
    // Cairo accepts a page size only before anything is drawn on that page, so this precedes the
    // GDI page.
    cairo_pdf_surface_set_size(doc->pdf, doc->widthPt, doc->heightPt);
    if (!GdiBeginPrinterPage(dc, doc->pdf)) {
        SetLastError(ERROR_GEN_FAILURE);
        return SP_ERROR;
    }
    doc->pageOpen = true;
    return 1;
}

int EndPage(HDC dc) {
    std::shared_ptr<TDocument> doc = DocumentOf(dc);
    if (!doc || !doc->pageOpen) {
        SetLastError(doc ? ERROR_INVALID_FUNCTION : ERROR_INVALID_HANDLE);
        return SP_ERROR;
    }
    // Cleared before the result is known, so EndDoc does not try to end a failed page a second
    // time.
    doc->pageOpen = false;
    if (!GdiEndPrinterPage(dc)) {
        SetLastError(ERROR_GEN_FAILURE);
        return SP_ERROR;
    }
    ++doc->pages;
    return 1;
}

int EndDoc(HDC dc) {
    std::shared_ptr<TDocument> doc = DocumentOf(dc);
    if (!doc || !doc->pdf) {
        SetLastError(doc ? ERROR_INVALID_FUNCTION : ERROR_INVALID_HANDLE);
        return SP_ERROR;
    }
    // A page still open is ended on the caller's behalf; if that fails, the whole document is
    // given up.
    if (doc->pageOpen && EndPage(dc) <= 0) {
        Abort(dc, *doc);
        return SP_ERROR;
    }
    // Finishing writes out the rest of the PDF, so write errors show in the status only
    // afterwards. The status is read before the surface is destroyed, and the file is complete
    // before it is copied or sent.
    cairo_surface_finish(doc->pdf);
    const bool written = cairo_surface_status(doc->pdf) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(doc->pdf);
    // Cleared so that DropPdf, reached on each path below, removes the file without destroying the
    // surface again.
    doc->pdf = nullptr;
    if (!written) {
        SetLastError(ERROR_CANTWRITE);
        Abort(dc, *doc);
        return SP_ERROR;
    }
    bool ok = true;
    if (doc->printer.builtIn) {
        std::error_code ec;
        const std::filesystem::path to(Narrow(doc->output));
        std::filesystem::copy_file(doc->pdfPath, to, std::filesystem::copy_options::overwrite_existing, ec);
        if (ec) {
            Log("Print--PDF--cannot write %s: %s", to.c_str(), ec.message().c_str());
            SetLastError(ERROR_CANTWRITE);
            ok = false;
        }
    } else {
        ok = SendToCups(*doc, "document.pdf");
        if (!ok) {
            // Abort makes file and CUPS calls of its own, so the reason the send failed is kept
            // and restored for the caller.
            const DWORD error = GetLastError();
            Abort(dc, *doc);
            SetLastError(error);
            return SP_ERROR;
        }
        // CUPS owns the job from here on; with the id cleared, a later AbortDoc or deletion of the
        // DC does not cancel a job that is printing.
        doc->jobId = 0;
    }
    // The built-in printer also gets here after a failed copy, so the temporary file is removed
    // either way.
    DropPdf(*doc);
    ReleaseCups(*doc);
    return ok ? 1 : SP_ERROR;
}

// Succeeds for any DC in the map, even with no document open, since Abort skips whatever is not
// there. The DC stays usable for another StartDocW.
int AbortDoc(HDC dc) {
    std::shared_ptr<TDocument> doc = DocumentOf(dc);
    if (!doc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return SP_ERROR;
    }
    Abort(dc, *doc);
    return 1;
}
