// The print spooler: the printers are the CUPS destinations and a built-in printer that writes PDF
// files ("Print to PDF"), always listed, the default when CUPS has none. A CUPS server that does not
// answer costs one bounded wait and leaves the built-in printer alone.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/WinTypes.h"

constexpr wchar_t kBuiltInPdfPrinterName[] = L"Print to PDF";

constexpr int CCHDEVICENAME = 32;
constexpr int CCHFORMNAME = 32;

// DEVMODE fields.
constexpr DWORD DM_ORIENTATION = 0x00000001;
constexpr DWORD DM_PAPERSIZE = 0x00000002;
constexpr DWORD DM_PAPERLENGTH = 0x00000004;
constexpr DWORD DM_PAPERWIDTH = 0x00000008;
constexpr DWORD DM_COPIES = 0x00000100;
constexpr DWORD DM_PRINTQUALITY = 0x00000400;
constexpr DWORD DM_COLOR = 0x00000800;
constexpr DWORD DM_DUPLEX = 0x00001000;
constexpr DWORD DM_YRESOLUTION = 0x00002000;
constexpr DWORD DM_FORMNAME = 0x00010000;

constexpr short DMORIENT_PORTRAIT = 1;
constexpr short DMORIENT_LANDSCAPE = 2;
constexpr short DMCOLOR_MONOCHROME = 1;
constexpr short DMCOLOR_COLOR = 2;
// Two-sided printing: DMDUP_VERTICAL turns on the long edge, DMDUP_HORIZONTAL on the short one.
constexpr short DMDUP_SIMPLEX = 1;
constexpr short DMDUP_VERTICAL = 2;
constexpr short DMDUP_HORIZONTAL = 3;

// Paper numbers.
constexpr short DMPAPER_LETTER = 1;
constexpr short DMPAPER_TABLOID = 3;
constexpr short DMPAPER_LEDGER = 4;
constexpr short DMPAPER_LEGAL = 5;
constexpr short DMPAPER_EXECUTIVE = 7;
constexpr short DMPAPER_A3 = 8;
constexpr short DMPAPER_A4 = 9;
constexpr short DMPAPER_A5 = 11;
constexpr short DMPAPER_B4 = 12;  // JIS B4
constexpr short DMPAPER_B5 = 13;  // JIS B5
constexpr short DMPAPER_ISO_B4 = 42;
constexpr short DMPAPER_A2 = 66;
constexpr short DMPAPER_A6 = 70;
constexpr short DMPAPER_USER = 256;

// DocumentProperties modes and answers.
constexpr DWORD DM_UPDATE = 1;
constexpr DWORD DM_COPY = 2;
constexpr DWORD DM_PROMPT = 4;
constexpr DWORD DM_MODIFY = 8;
constexpr DWORD DM_IN_BUFFER = DM_MODIFY;
constexpr DWORD DM_IN_PROMPT = DM_PROMPT;
constexpr DWORD DM_OUT_BUFFER = DM_COPY;
constexpr DWORD DM_OUT_DEFAULT = DM_UPDATE;

// DeviceCapabilities.
constexpr WORD DC_PAPERS = 2;
constexpr WORD DC_PAPERSIZE = 3;
constexpr WORD DC_COPIES = 18;
constexpr WORD DC_DUPLEX = 7;
constexpr WORD DC_PAPERNAMES = 16;
constexpr WORD DC_ENUMRESOLUTIONS = 13;
constexpr WORD DC_COLORDEVICE = 32;

// EnumPrinters flags.
constexpr DWORD PRINTER_ENUM_DEFAULT = 0x00000001;
constexpr DWORD PRINTER_ENUM_LOCAL = 0x00000002;
constexpr DWORD PRINTER_ENUM_CONNECTIONS = 0x00000004;
constexpr DWORD PRINTER_ENUM_NAME = 0x00000008;

// Printer attributes and states.
constexpr DWORD PRINTER_ATTRIBUTE_DEFAULT = 0x00000004;
constexpr DWORD PRINTER_ATTRIBUTE_NETWORK = 0x00000010;
constexpr DWORD PRINTER_ATTRIBUTE_LOCAL = 0x00000040;
constexpr DWORD PRINTER_STATUS_PAUSED = 0x00000001;
constexpr DWORD PRINTER_STATUS_ERROR = 0x00000002;
constexpr DWORD PRINTER_STATUS_PRINTING = 0x00000400;

constexpr DWORD ERROR_INVALID_PRINTER_NAME = 1801;
constexpr DWORD ERROR_INVALID_LEVEL = 124;
constexpr DWORD ERROR_PRINT_CANCELLED = 63;
constexpr DWORD ERROR_NOT_CONNECTED = 2250;

struct DEVMODEW {
    WCHAR dmDeviceName[CCHDEVICENAME] = {};
    WORD dmSpecVersion = 0x0401;
    WORD dmDriverVersion = 0;
    WORD dmSize = sizeof(DEVMODEW);
    WORD dmDriverExtra = 0;
    DWORD dmFields = 0;
    short dmOrientation = 0;
    short dmPaperSize = 0;
    short dmPaperLength = 0;  // tenths of a millimetre
    short dmPaperWidth = 0;   // tenths of a millimetre
    short dmScale = 100;
    short dmCopies = 1;
    short dmDefaultSource = 0;
    short dmPrintQuality = 0;  // horizontal dots per inch when positive
    short dmColor = 0;
    short dmDuplex = 0;
    short dmYResolution = 0;
    short dmTTOption = 0;
    short dmCollate = 0;
    WCHAR dmFormName[CCHFORMNAME] = {};
    WORD dmLogPixels = 0;
    DWORD dmBitsPerPel = 0;
    DWORD dmPelsWidth = 0;
    DWORD dmPelsHeight = 0;
    DWORD dmNup = 0;
    DWORD dmDisplayFrequency = 0;
    DWORD dmICMMethod = 0;
    DWORD dmICMIntent = 0;
    DWORD dmMediaType = 0;
    DWORD dmDitherType = 0;
    DWORD dmReserved1 = 0;
    DWORD dmReserved2 = 0;
    DWORD dmPanningWidth = 0;
    DWORD dmPanningHeight = 0;
};
using PDEVMODEW = DEVMODEW*;
using LPDEVMODEW = DEVMODEW*;

struct PRINTER_INFO_2W {
    LPWSTR pServerName;
    LPWSTR pPrinterName;
    LPWSTR pShareName;
    LPWSTR pPortName;  // the queue's device URI
    LPWSTR pDriverName;
    LPWSTR pComment;
    LPWSTR pLocation;
    LPDEVMODEW pDevMode;
    LPWSTR pSepFile;
    LPWSTR pPrintProcessor;
    LPWSTR pDatatype;
    LPWSTR pParameters;
    void* pSecurityDescriptor;
    DWORD Attributes;
    DWORD Priority;
    DWORD DefaultPriority;
    DWORD StartTime;
    DWORD UntilTime;
    DWORD Status;
    DWORD cJobs;
    DWORD AveragePPM;
};

struct PRINTER_INFO_4W {
    LPWSTR pPrinterName;
    LPWSTR pServerName;
    DWORD Attributes;
};

struct PRINTER_INFO_5W {
    LPWSTR pPrinterName;
    LPWSTR pPortName;
    DWORD Attributes;
    DWORD DeviceNotSelectedTimeout;
    DWORD TransmissionRetryTimeout;
};

struct PRINTER_DEFAULTSW {
    LPWSTR pDatatype = nullptr;
    LPDEVMODEW pDevMode = nullptr;
    DWORD DesiredAccess = 0;
};

// The structures and their strings go into buffer (cbBuf bytes); with too small a buffer the call
// fails with ERROR_INSUFFICIENT_BUFFER and *pcbNeeded tells the size.
BOOL EnumPrintersW(DWORD flags, LPWSTR name, DWORD level, LPBYTE buffer, DWORD cbBuf, LPDWORD pcbNeeded,
                   LPDWORD pcReturned);
// *size in characters, the terminating zero included.
BOOL GetDefaultPrinterW(LPWSTR buffer, LPDWORD size);
BOOL OpenPrinterW(LPWSTR name, HANDLE* printer, PRINTER_DEFAULTSW* defaults);
BOOL ClosePrinter(HANDLE printer);
BOOL GetPrinterW(HANDLE printer, DWORD level, LPBYTE buffer, DWORD cbBuf, LPDWORD pcbNeeded);
// Level 2: the DEVMODE becomes this user's defaults for the printer (as lpoptions keeps them); the
// queue's defaults on the server never change.
BOOL SetPrinterW(HANDLE printer, DWORD level, LPBYTE info, DWORD command);
// mode 0: the DEVMODE size. DM_OUT_BUFFER writes the printer's DEVMODE (the user's defaults merged),
// DM_IN_BUFFER merges the fields of in first, DM_IN_PROMPT lets the user change it in the printer's
// properties dialog (IDCANCEL when cancelled). IDOK, or a negative value on failure.
LONG DocumentPropertiesW(HWND owner, HANDLE printer, LPWSTR deviceName, PDEVMODEW out, PDEVMODEW in,
                         DWORD mode);
// DC_PAPERS: WORD paper numbers; DC_PAPERSIZE: POINT sizes in tenths of a millimetre (portrait);
// DC_PAPERNAMES: 64-character names; DC_ENUMRESOLUTIONS: pairs of LONG dpi; DC_COLORDEVICE: 1 for
// colour; DC_DUPLEX: 1 for a printer that prints both sides; DC_COPIES: the most copies. Answers the count, -1 on failure.
int DeviceCapabilitiesW(LPCWSTR device, LPCWSTR port, WORD capability, LPWSTR output, const DEVMODEW* devMode);

namespace np::print {

// What the printer properties dialog is asked and answers: the printer, its papers (names) and
// whether it prints colour; the DEVMODE to show and, when ok, the one chosen.
struct TPrinterPropertiesRequest {
    HWND owner = nullptr;
    std::wstring printer;
    std::vector<std::wstring> paperNames;
    std::vector<short> paperNumbers;
    bool colorDevice = true;
    bool duplexDevice = false;
    DEVMODEW devMode;
};
struct TPrinterPropertiesAnswer {
    bool ok = false;
    DEVMODEW devMode;
};
using PrinterPropertiesProvider = std::function<TPrinterPropertiesAnswer(const TPrinterPropertiesRequest&)>;

// The program's own properties window in place of the platform's (PrinterPropertiesDialog.h);
// an empty provider goes back to the platform's.
void SetPrinterPropertiesProvider(PrinterPropertiesProvider provider);
// Test hooks: answers the next dialogs give in order, and what they were asked.
void PushScriptedPrinterPropertiesAnswer(TPrinterPropertiesAnswer answer);
std::vector<TPrinterPropertiesRequest> TakeAskedPrinterProperties();
void ClearScriptedPrinterProperties();

// A printer's papers as the plot devices of the CAD kit name them: the PWG media name ("canonical"),
// the name a person reads, the portrait size and the unprintable margins, in hundredths of a millimetre.
// Empty for a printer that is not there.
struct TPrinterPaperInfo {
    std::wstring media;
    std::wstring name;
    int width = 0;
    int length = 0;
    int left = 0, top = 0, right = 0, bottom = 0;
};
std::vector<TPrinterPaperInfo> PrinterPapers(const std::wstring& printer);

// How long one CUPS request may wait before the server counts as not answering (default 3 s).
void SetCupsTimeoutMs(int ms);

}  // namespace np::print
