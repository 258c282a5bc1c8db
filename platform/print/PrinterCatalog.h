// Internal: the printers as the spooler calls see them: CUPS destinations (asked with a bounded wait)
// and the built-in PDF printer, with papers, margins, resolution and colour.
#pragma once

#include <cups/cups.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/print/WinSpool.h"

namespace np::print {

struct TPaper {
    short number = DMPAPER_USER;
    std::wstring name;   // what a person reads: "A4", "Letter"
    std::string media;   // the PWG media name: "iso_a4_210x297mm"
    int width = 0;       // hundredths of a millimetre, portrait
    int length = 0;
    int left = 0, top = 0, right = 0, bottom = 0;  // unprintable margins, hundredths of a millimetre
};

struct TPrinter {
    std::wstring name;
    std::wstring uri;     // device URI (the port)
    std::wstring driver;  // make and model
    std::wstring comment;
    std::wstring location;
    bool builtIn = false;
    bool isDefault = false;
    bool paused = false;
    bool color = true;
    bool duplex = false;  // prints both sides of the sheet
    int dpi = 600;
    std::vector<TPaper> papers;
    int defaultPaper = 0;  // index into papers
};

// A connection to the CUPS server with every wait bounded; null (with a log line) when it does not
// answer. Close with httpClose.
http_t* ConnectCups();
int CupsTimeoutMs();

// Every printer: the CUPS queues, then the built-in one. withPapers asks each queue for its papers.
std::vector<TPrinter> ListPrinters(bool withPapers);
std::optional<TPrinter> FindPrinter(const std::wstring& name);

// The paper a DEVMODE asks for on printer (number, then size, then form name; else the default).
TPaper PaperFor(const TPrinter& printer, const DEVMODEW& dm);
// The printer's DEVMODE: its defaults and this user's saved choices.
DEVMODEW DefaultDevMode(const TPrinter& printer);
// The IPP "sides" of a DEVMODE's dmDuplex, and back.
const char* SidesOfDuplex(short duplex);
short DuplexOfSides(const char* sides);
// Fields of in (by dmFields) written over out.
void MergeDevMode(DEVMODEW& out, const DEVMODEW& in);
// This user's choices for a printer (SetPrinterW): copies, orientation, colour and paper, kept where
// CUPS keeps a user's options (~/.cups/lpoptions), never in the queue's defaults on the server.
bool SaveUserDevMode(const TPrinter& printer, const DEVMODEW& dm);

std::string Narrow(const std::wstring& s);
std::wstring Widen(const std::string& s);
void Log(const char* format, ...);

}  // namespace np::print
