// The printers: CUPS destinations with their papers from the queue's IPP attributes (media-col-database
// with margins, or what the server made of its PPD), and the built-in PDF printer.
#include "platform/print/PrinterCatalog.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "platform/core/DebugOutput.h"
#include "platform/core/Utf8.h"

namespace np::print {

namespace {

// The function-local static is built on first use, so the timeout can be set even while other
// globals are still being constructed. Being atomic, it may be changed while another thread is
// connecting.
std::atomic<int>& TimeoutSlot() {
    static std::atomic<int> ms{3000};
    return ms;
}

// Paper numbers and names of the media a person knows by name; the rest get numbers above
// DMPAPER_USER and their size as name.
struct TKnownMedia {
    const char* media;
    // Zero marks a known size without a DMPAPER number; MakePaper then gives it one above
    // DMPAPER_USER while keeping the name from this table.
    short number;
    const wchar_t* name;
};
// MakePaper compares the media string exactly and does not stop at the first hit, so each media
// string must appear once here, or the later row wins.
constexpr TKnownMedia kKnownMedia[] = {
    {"iso_a0_841x1189mm", 0, L"A0"},
    {"iso_a1_594x841mm", 0, L"A1"},
    {"iso_a2_420x594mm", DMPAPER_A2, L"A2"},
    {"iso_a3_297x420mm", DMPAPER_A3, L"A3"},
    {"iso_a4_210x297mm", DMPAPER_A4, L"A4"},
    {"iso_a5_148x210mm", DMPAPER_A5, L"A5"},
    {"iso_a6_105x148mm", DMPAPER_A6, L"A6"},
    {"iso_b4_250x353mm", DMPAPER_ISO_B4, L"B4 (ISO)"},
    {"iso_b5_176x250mm", 0, L"B5 (ISO)"},
    {"jis_b4_257x364mm", DMPAPER_B4, L"B4 (JIS)"},
    {"jis_b5_182x257mm", DMPAPER_B5, L"B5 (JIS)"},
    {"na_letter_8.5x11in", DMPAPER_LETTER, L"Letter"},
    {"na_legal_8.5x14in", DMPAPER_LEGAL, L"Legal"},
    {"na_ledger_11x17in", DMPAPER_TABLOID, L"Tabloid"},
    {"na_executive_7.25x10.5in", DMPAPER_EXECUTIVE, L"Executive"},
};

// The built-in printer's papers: ISO A and B and the US sizes, no margins.
constexpr const char* kBuiltInMedia[] = {
    "iso_a0_841x1189mm", "iso_a1_594x841mm", "iso_a2_420x594mm", "iso_a3_297x420mm", "iso_a4_210x297mm",
    "iso_a5_148x210mm",  "iso_a6_105x148mm", "iso_b4_250x353mm", "iso_b5_176x250mm", "na_letter_8.5x11in",
    "na_legal_8.5x14in", "na_ledger_11x17in",
};

// Guards reading and rewriting the options file within this process. It is not recursive:
// DefaultDevMode and SaveUserDevMode both take it, so neither may be called with it held.
std::mutex& UserMutex() {
    static std::mutex m;
    return m;
}

// This user's printer choices live where CUPS keeps them for a user (lpoptions): one line a printer,
// "Dest name key=value ..." ("Default name ..." for the user's default printer).
std::string UserOptionsPath() {
    // An unset HOME and an empty one are treated alike, which gives /tmp/.cups/lpoptions.
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + "/.cups/lpoptions";
}

// A file that does not exist or cannot be opened gives an empty list, so a user without saved
// choices needs no special case.
std::vector<std::string> ReadLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The printer named by an lpoptions line, and where its options start.
bool LineNames(const std::string& line, const std::string& printer, size_t* options) {
    for (const char* keyword : {"Dest ", "Default "}) {
        const size_t k = std::strlen(keyword);
        // The character after the name must be a space or the end of the line, or a printer would
        // match every longer name it begins. With printer "office", "Dest office copies=2" matches
        // and options becomes 5 + 6 = 11, while "Dest office2 copies=2" fails because position 11
        // holds '2'.
        if (line.compare(0, k, keyword) == 0 && line.compare(k, printer.size(), printer) == 0 &&
            (line.size() == k + printer.size() || line[k + printer.size()] == ' ')) {
            *options = k + printer.size();
            return true;
        }
    }
    return false;
}

int TimeoutCallback(http_t*, void*) {
    return 0;  // give up: a server that does not answer in time counts as gone
}

// Sizes and margins are in hundredths of a millimetre, as CUPS gives them. The caller starts
// nextUserNumber at DMPAPER_USER and passes the same variable for each paper of one printer, which
// keeps the assigned numbers distinct within it.
TPaper MakePaper(const std::string& media, int width, int length, int left, int top, int right, int bottom,
                 short& nextUserNumber) {
    TPaper paper;
    paper.media = media;
    // The short side is stored as the width whatever the order it came in; PaperFor sorts the
    // sides it is asked for the same way before comparing.
    paper.width = std::min(width, length);
    paper.length = std::max(width, length);
    paper.left = left;
    paper.top = top;
    paper.right = right;
    paper.bottom = bottom;
    for (const TKnownMedia& known : kKnownMedia) {
        if (media == known.media) {
            paper.name = known.name;
            paper.number = known.number;
        }
    }
    if (paper.number == 0 || paper.number == DMPAPER_USER) {
        // Incrementing first keeps DMPAPER_USER itself unassigned, since PaperFor takes that value
        // to mean a custom size. The numbers follow list order, so one size can have different
        // numbers on two printers: they mean something only together with their printer.
        paper.number = ++nextUserNumber;
    }
    if (paper.name.empty()) {
        char buf[64];
        // A size of 10000 by 15000 is named "100.0 x 150.0 mm".
        std::snprintf(buf, sizeof buf, "%.1f x %.1f mm", paper.width / 100.0, paper.length / 100.0);
        paper.name = Widen(buf);
    }
    return paper;
}

// Asks the server for one queue's details and adds them to printer. If they cannot be had, the
// paper list stays empty, which FindPrinter takes as the sign to use the built-in papers.
void AddPapers(http_t* http, cups_dest_t* dest, TPrinter& printer) {
    cups_dinfo_t* info = cupsCopyDestInfo(http, dest);
    if (!info) {
        Log("Print--CUPS--no attributes of %s: %s", dest->name, cupsLastErrorString());
        return;
    }
    short next = DMPAPER_USER;
    const int count = cupsGetDestMediaCount(http, dest, info, CUPS_MEDIA_FLAGS_DEFAULT);
    for (int i = 0; i < count; ++i) {
        cups_size_t size;
        if (!cupsGetDestMediaByIndex(http, dest, info, i, CUPS_MEDIA_FLAGS_DEFAULT, &size)) {
            continue;
        }
        // Several entries of one size differ in margins or source: the first stands for the size.
        bool seen = false;
        for (const TPaper& p : printer.papers) {
            seen = seen || p.media == size.media;
        }
        if (!seen && size.width > 0 && size.length > 0) {
            printer.papers.push_back(
                MakePaper(size.media, size.width, size.length, size.left, size.top, size.right, size.bottom, next));
        }
    }
    cups_size_t def;
    // The default is found by media name among the papers kept above, so this must run after the
    // list is filled. When nothing matches, defaultPaper keeps the value TPrinter started with.
    if (cupsGetDestMediaDefault(http, dest, info, CUPS_MEDIA_FLAGS_DEFAULT, &def)) {
        for (size_t i = 0; i < printer.papers.size(); ++i) {
            if (printer.papers[i].media == def.media) {
                printer.defaultPaper = static_cast<int>(i);
            }
        }
    }
    if (ipp_attribute_t* modes = cupsFindDestSupported(http, dest, info, "print-color-mode")) {
        // The loop can only switch colour on, so it has to start from false. A queue that does not
        // report the attribute skips this block and keeps TPrinter's initial value.
        printer.color = false;
        for (int i = 0; i < ippGetCount(modes); ++i) {
            const char* mode = ippGetString(modes, i, nullptr);
            printer.color = printer.color || (mode && std::strcmp(mode, "color") == 0);
        }
    }
    if (ipp_attribute_t* sides = cupsFindDestSupported(http, dest, info, "sides")) {
        for (int i = 0; i < ippGetCount(sides); ++i) {
            const char* side = ippGetString(sides, i, nullptr);
            // Comparing nine characters accepts both "two-sided-long-edge" and
            // "two-sided-short-edge".
            printer.duplex = printer.duplex || (side && std::strncmp(side, "two-sided", 9) == 0);
        }
    }
    if (ipp_attribute_t* res = cupsFindDestDefault(http, dest, info, "printer-resolution")) {
        ipp_res_t units;
        int y = 0;
        const int x = ippGetResolution(res, 0, &y, &units);
        if (x > 0) {
            // Dots per centimetre become dots per inch, rounded to the nearest: 118 * 2.54 + 0.5 =
            // 300.22, stored as 300. Only the horizontal resolution is used; y is read because the
            // call returns it.
            printer.dpi = units == IPP_RES_PER_CM ? static_cast<int>(x * 2.54 + 0.5) : x;
        }
    }
    cupsFreeDestInfo(info);
}

// Built from constants and libcups' own media table without contacting a server, so it also works
// when CUPS is down.
TPrinter BuiltInPrinter() {
    TPrinter printer;
    printer.name = kBuiltInPdfPrinterName;
    printer.uri = L"file:";
    printer.driver = L"PDF";
    printer.builtIn = true;
    short next = DMPAPER_USER;
    for (const char* media : kBuiltInMedia) {
        if (pwg_media_t* pwg = pwgMediaForPWG(media)) {
            printer.papers.push_back(MakePaper(media, pwg->width, pwg->length, 0, 0, 0, 0, next));
            if (std::strcmp(media, "iso_a4_210x297mm") == 0) {
                // The index is taken from the list after the push, not from the position in
                // kBuiltInMedia, so it stays right if an earlier size was not found and left out.
                printer.defaultPaper = static_cast<int>(printer.papers.size()) - 1;
            }
        }
    }
    return printer;
}

// A null only lists every destination; otherwise just the one whose full name matches. An
// unreachable server gives the same empty list as a server without printers, with the difference
// visible only in the log.
std::vector<TPrinter> CupsPrinters(bool withPapers, const std::wstring* only) {
    std::vector<TPrinter> out;
    http_t* http = ConnectCups();
    if (!http) {
        return out;
    }
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(http, &dests);
    // No destinations is a valid answer, so it is logged only when the last status lies beyond the
    // successful IPP codes.
    if (count == 0 && cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) {
        Log("Print--CUPS--no printers: %s", cupsLastErrorString());
    }
    for (int i = 0; i < count; ++i) {
        cups_dest_t* dest = &dests[i];
        std::string name = dest->name;
        // An instance is a saved set of options for a queue. The joined form, such as
        // "office/draft", is the printer's name from here on and also the name looked up in
        // lpoptions.
        if (dest->instance) {
            name += "/";
            name += dest->instance;
        }
        TPrinter printer;
        printer.name = Widen(name);
        // Filtering before AddPapers spares the attribute queries to all the other queues.
        if (only && printer.name != *only) {
            continue;
        }
        printer.isDefault = dest->is_default != 0;
        auto option = [&](const char* key) {
            // An option the destination lacks becomes an empty string, because a wstring cannot be
            // built from null.
            const char* v = cupsGetOption(key, dest->num_options, dest->options);
            return v ? Widen(v) : std::wstring();
        };
        printer.uri = option("device-uri");
        printer.driver = option("printer-make-and-model");
        printer.comment = option("printer-info");
        printer.location = option("printer-location");
        // CUPS gives the IPP printer-state as text, and 5 is its "stopped" value.
        printer.paused = option("printer-state") == L"5";
        if (withPapers) {
            AddPapers(http, dest, printer);
        }
        out.push_back(std::move(printer));
    }
    // The strings in out are copies, so they outlive the destinations freed here. AddPapers needs
    // both dest and the connection, hence the release after the loop.
    cupsFreeDests(count, dests);
    httpClose(http);
    return out;
}

}  // namespace

// Zero or a negative value restores 3000 ms. Connections already open keep the timeout they were
// made with.
void SetCupsTimeoutMs(int ms) {
    TimeoutSlot() = ms > 0 ? ms : 3000;
}

int CupsTimeoutMs() {
    return TimeoutSlot();
}

// The caller owns the connection and must close it with httpClose; null means the server could not
// be reached in time.
http_t* ConnectCups() {
    const int ms = CupsTimeoutMs();
    int cancel = 0;
    // cancel stays 0, so the attempt ends only by connecting, failing or running out of its ms
    // milliseconds.
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, ms, &cancel);
    if (!http) {
        Log("Print--CUPS--server %s does not answer", cupsServer());
        return nullptr;
    }
    // This limit is in seconds, unlike the one for connecting: 3000 ms becomes 3.0. It covers
    // waiting for data on the open connection.
    httpSetTimeout(http, ms / 1000.0, TimeoutCallback, nullptr);
    return http;
}

// The built-in printer is appended last whatever CUPS answers, so the list is never empty.
// withPapers affects the CUPS printers only; the built-in one has its papers in both cases.
std::vector<TPrinter> ListPrinters(bool withPapers) {
    std::vector<TPrinter> out = CupsPrinters(withPapers, nullptr);
    TPrinter builtIn = BuiltInPrinter();
    bool anyDefault = false;
    for (const TPrinter& p : out) {
        anyDefault = anyDefault || p.isDefault;
    }
    // Only here is it decided whether the built-in printer is the default, since that depends on
    // all the others. FindPrinter returns it with TPrinter's initial value.
    builtIn.isDefault = !anyDefault;
    out.push_back(std::move(builtIn));
    return out;
}

// The built-in name is tested first, so it needs no server and takes precedence over a CUPS queue
// of the same name. An empty result means either an unknown printer or a server that did not
// answer.
std::optional<TPrinter> FindPrinter(const std::wstring& name) {
    if (name == kBuiltInPdfPrinterName) {
        return BuiltInPrinter();
    }
    std::vector<TPrinter> found = CupsPrinters(true, &name);
    if (found.empty()) {
        return std::nullopt;
    }
    if (found.front().papers.empty()) {
        // A queue that tells no papers still prints on the usual ones.
        TPrinter fallback = BuiltInPrinter();
        // Papers and defaultPaper must be replaced together, as the second is an index into the
        // first.
        found.front().papers = fallback.papers;
        found.front().defaultPaper = fallback.defaultPaper;
    }
    return found.front();
}

// Tries the paper number, then the measurements, then the form name, and ends at the printer's
// default. A number the printer does not list falls through to the next test instead of failing.
TPaper PaperFor(const TPrinter& printer, const DEVMODEW& dm) {
    if ((dm.dmFields & DM_PAPERSIZE) && dm.dmPaperSize != DMPAPER_USER && dm.dmPaperSize != 0) {
        for (const TPaper& p : printer.papers) {
            if (p.number == dm.dmPaperSize) {
                return p;
            }
        }
    }
    if ((dm.dmFields & DM_PAPERWIDTH) && (dm.dmFields & DM_PAPERLENGTH) && dm.dmPaperWidth > 0 &&
        dm.dmPaperLength > 0) {
        // DEVMODEW measures paper in tenths of a millimetre and TPaper in hundredths, hence the
        // factor 10.
        const int w = std::min(dm.dmPaperWidth, dm.dmPaperLength) * 10;
        const int l = std::max(dm.dmPaperWidth, dm.dmPaperLength) * 10;
        for (const TPaper& p : printer.papers) {
            // The tolerance of 1 mm absorbs the digit lost in tenths: Executive is 18415 wide, is
            // stored as 1841 and comes back as 18410, which must still find the listed paper.
            if (std::abs(p.width - w) <= 100 && std::abs(p.length - l) <= 100) {
                return p;
            }
        }
        // A size of its own: the printer's margins of its default paper around it.
        TPaper custom = printer.papers.empty() ? TPaper{} : printer.papers[printer.defaultPaper];
        custom.number = DMPAPER_USER;
        custom.width = w;
        custom.length = l;
        char media[96];
        // Smallest and largest size are the same: 100 by 150 mm gives
        // "custom_100.00x150.00mm_100.00x150.00mm".
        std::snprintf(media, sizeof media, "custom_%.2fx%.2fmm_%.2fx%.2fmm", w / 100.0, l / 100.0, w / 100.0,
                      l / 100.0);
        custom.media = media;
        custom.name = L"User";
        return custom;
    }
    if (dm.dmFields & DM_FORMNAME) {
        for (const TPaper& p : printer.papers) {
            if (p.name == dm.dmFormName) {
                return p;
            }
        }
    }
    return printer.papers.empty() ? TPaper{} : printer.papers[printer.defaultPaper];
}

// DMDUP_VERTICAL turns on the long edge and DMDUP_HORIZONTAL on the short one; any other value
// prints one-sided. DuplexOfSides is the inverse.
const char* SidesOfDuplex(short duplex) {
    return duplex == DMDUP_VERTICAL     ? "two-sided-long-edge"
           : duplex == DMDUP_HORIZONTAL ? "two-sided-short-edge"
                                        : "one-sided";
}

// sides must not be null. An unknown keyword counts as one-sided.
short DuplexOfSides(const char* sides) {
    return std::strcmp(sides, "two-sided-long-edge") == 0    ? DMDUP_VERTICAL
           : std::strcmp(sides, "two-sided-short-edge") == 0 ? DMDUP_HORIZONTAL
                                                             : DMDUP_SIMPLEX;
}

// Starts from the printer's own values and lays the user's saved choices over them. Needs a
// printer with its papers filled in, or no paper fields can be set and a saved media is ignored.
DEVMODEW DefaultDevMode(const TPrinter& printer) {
    DEVMODEW dm;
    std::wcsncpy(dm.dmDeviceName, printer.name.c_str(), CCHDEVICENAME - 1);
    dm.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_COPIES | DM_COLOR |
                  DM_PRINTQUALITY | DM_YRESOLUTION | DM_FORMNAME;
    dm.dmOrientation = DMORIENT_PORTRAIT;
    if (printer.duplex) {
        dm.dmFields |= DM_DUPLEX;
        dm.dmDuplex = DMDUP_SIMPLEX;
    }
    if (!printer.papers.empty()) {
        const TPaper& p = printer.papers[printer.defaultPaper];
        dm.dmPaperSize = p.number;
        dm.dmPaperWidth = static_cast<short>(p.width / 10);
        dm.dmPaperLength = static_cast<short>(p.length / 10);
        std::wcsncpy(dm.dmFormName, p.name.c_str(), CCHFORMNAME - 1);
    }
    dm.dmCopies = 1;
    dm.dmColor = printer.color ? DMCOLOR_COLOR : DMCOLOR_MONOCHROME;
    dm.dmPrintQuality = static_cast<short>(printer.dpi);
    dm.dmYResolution = static_cast<short>(printer.dpi);
    std::lock_guard lock(UserMutex());
    const std::string name = Narrow(printer.name);
    // Every line naming the printer is applied in file order, so where a "Dest" and a "Default"
    // line both set an option, the later one counts.
    for (const std::string& line : ReadLines(UserOptionsPath())) {
        size_t at = 0;
        if (!LineNames(line, name, &at)) {
            continue;
        }
        cups_option_t* options = nullptr;
        const int n = cupsParseOptions(line.c_str() + at, 0, &options);
        DEVMODEW user;
        // With no flags set at first, MergeDevMode copies only the options the line really
        // contains.
        user.dmFields = 0;
        if (const char* v = cupsGetOption("copies", n, options)) {
            // Text that is not a number reads as 0 and becomes 1 copy; 5000 becomes 999.
            user.dmCopies = static_cast<short>(std::clamp(std::atoi(v), 1, 999));
            user.dmFields |= DM_COPIES;
        }
        if (const char* v = cupsGetOption("orientation-requested", n, options)) {
            user.dmOrientation = std::atoi(v) == IPP_ORIENT_LANDSCAPE ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
            user.dmFields |= DM_ORIENTATION;
        }
        if (const char* v = cupsGetOption("print-color-mode", n, options)) {
            // Only "monochrome" means black and white, so a value such as "auto" counts as colour.
            user.dmColor = std::strcmp(v, "monochrome") == 0 ? DMCOLOR_MONOCHROME : DMCOLOR_COLOR;
            user.dmFields |= DM_COLOR;
        }
        if (const char* v = cupsGetOption("sides", n, options); v && printer.duplex) {
            user.dmDuplex = DuplexOfSides(v);
            user.dmFields |= DM_DUPLEX;
        }
        if (const char* v = cupsGetOption("media", n, options)) {
            for (const TPaper& p : printer.papers) {
                if (p.media == v) {
                    user.dmPaperSize = p.number;
                    user.dmPaperWidth = static_cast<short>(p.width / 10);
                    user.dmPaperLength = static_cast<short>(p.length / 10);
                    std::wcsncpy(user.dmFormName, p.name.c_str(), CCHFORMNAME - 1);
                    // Number, measurements and form name are set together so that all describe the
                    // same paper, whichever of them PaperFor goes by.
                    user.dmFields |= DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH | DM_FORMNAME;
                }
            }
        }
        // The values returned by cupsGetOption point into options, so this must come after their
        // last use.
        cupsFreeOptions(n, options);
        MergeDevMode(dm, user);
    }
    return dm;
}

// Copies only the fields flagged in in.dmFields and leaves the rest of out alone, the device name
// included. A caller changing the paper should flag number, width, length and form name together,
// because PaperFor looks at the number first.
void MergeDevMode(DEVMODEW& out, const DEVMODEW& in) {
    const DWORD f = in.dmFields;
    if (f & DM_ORIENTATION) {
        out.dmOrientation = in.dmOrientation;
    }
    if (f & DM_PAPERSIZE) {
        out.dmPaperSize = in.dmPaperSize;
    }
    if (f & DM_PAPERLENGTH) {
        out.dmPaperLength = in.dmPaperLength;
    }
    if (f & DM_PAPERWIDTH) {
        out.dmPaperWidth = in.dmPaperWidth;
    }
    if (f & DM_COPIES) {
        out.dmCopies = in.dmCopies;
    }
    if (f & DM_COLOR) {
        out.dmColor = in.dmColor;
    }
    if (f & DM_PRINTQUALITY) {
        out.dmPrintQuality = in.dmPrintQuality;
    }
    if (f & DM_DUPLEX) {
        out.dmDuplex = in.dmDuplex;
    }
    if (f & DM_YRESOLUTION) {
        out.dmYResolution = in.dmYResolution;
    }
    if (f & DM_FORMNAME) {
        std::wmemcpy(out.dmFormName, in.dmFormName, CCHFORMNAME);
    }
    // Only flags of fields copied above are passed on, so out never claims a value it did not
    // receive. A new field needs both a copy step and its flag here.
    out.dmFields |= f & (DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_COPIES | DM_COLOR |
                         DM_PRINTQUALITY | DM_YRESOLUTION | DM_FORMNAME | DM_DUPLEX);
}

// Copies, orientation and colour are written without looking at dmFields, so dm should be
// complete, as from DefaultDevMode. Returns false if the file could not be written or put in
// place.
bool SaveUserDevMode(const TPrinter& printer, const DEVMODEW& dm) {
    const std::string name = Narrow(printer.name);
    std::string options = " copies=" + std::to_string(dm.dmCopies > 0 ? dm.dmCopies : 1) +
                          " orientation-requested=" +
                          std::to_string(dm.dmOrientation == DMORIENT_LANDSCAPE ? IPP_ORIENT_LANDSCAPE
                                                                                : IPP_ORIENT_PORTRAIT) +
                          " print-color-mode=" + (dm.dmColor == DMCOLOR_MONOCHROME ? "monochrome" : "color");
    const TPaper paper = PaperFor(printer, dm);
    // A custom size is not saved, since DefaultDevMode can restore only a media the printer lists.
    if (!paper.media.empty() && paper.number != DMPAPER_USER) {
        options += " media=" + paper.media;
    }
    if (printer.duplex && (dm.dmFields & DM_DUPLEX)) {
        options += std::string(" sides=") + SidesOfDuplex(dm.dmDuplex);
    }
    // Held from the read to the rename, so that two saves in this process cannot overwrite each
    // other's changes.
    std::lock_guard lock(UserMutex());
    const std::string path = UserOptionsPath();
    std::vector<std::string> lines = ReadLines(path);
    bool replaced = false;
    for (std::string& line : lines) {
        size_t at = 0;
        if (LineNames(line, name, &at)) {
            // Keeps the line's first word, so a "Default" line stays the user's default. The
            // options are replaced as a whole, not merged: "Default office copies=2" becomes
            // "Default office" followed by the new ones. Lines of other printers are written back
            // as they were.
            line = line.substr(0, line.find(' ')) + " " + name + options;
            replaced = true;
        }
    }
    if (!replaced) {
        lines.push_back("Dest " + name + options);
    }
    std::error_code ec;
    // The result is not checked here: without the directory, writing the file below fails and is
    // reported there.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    // Written beside the real file so the rename stays on one file system and swaps the file in
    // one step; a reader finds the old or the new content, not half of it.
    const std::string temp = path + ".new";
    {
        // The enclosing block closes the stream before the rename. The explicit flush brings out
        // write errors while they can still be reported, and the existing file is then left as it
        // was.
        std::ofstream out(temp, std::ios::trunc);
        for (const std::string& line : lines) {
            out << line << "\n";
        }
        if (!out.flush()) {
            Log("Print--cannot keep the printer choices in %s", path.c_str());
            return false;
        }
    }
    std::filesystem::rename(temp, path, ec);
    return !ec;
}

std::string Narrow(const std::wstring& s) {
    return Utf8FromWide(s);
}

std::wstring Widen(const std::string& s) {
    return WideFromUtf8(s);
}

// Takes printf arguments, which must match the format. Messages longer than 511 bytes are cut to
// fit the buffer.
void Log(const char* format, ...) {
    char buf[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    OutputDebugStringA(buf);
}

}  // namespace np::print
