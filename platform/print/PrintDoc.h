// Printer device contexts and print documents. CreateDCW for a printer gives a DC whose pages are drawn
// as vectors into a PDF at the printer's resolution (platform/gdi/GdiPrinter.h); EndDoc hands the PDF
// to the CUPS queue as one application/pdf job, or, for the built-in printer, writes it to the file
// chosen in the save dialog (or DOCINFOW::lpszOutput).
#pragma once

#include "platform/gdi/GdiPrinter.h"
#include "platform/print/WinSpool.h"

struct DOCINFOW {
    int cbSize = sizeof(DOCINFOW);
    LPCWSTR lpszDocName = nullptr;
    LPCWSTR lpszOutput = nullptr;
    LPCWSTR lpszDatatype = nullptr;
    DWORD fwType = 0;
};

// driver and port are ignored (the device names the printer); devMode null: the printer's defaults.
HDC CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR port, const DEVMODEW* devMode);
// The job's number (positive) or SP_ERROR with the reason in GetLastError: ERROR_CANCELLED when the
// built-in printer's save dialog was cancelled, the CUPS refusal otherwise.
int StartDocW(HDC dc, const DOCINFOW* info);
int StartPage(HDC dc);
int EndPage(HDC dc);
// SP_ERROR when the document cannot be finished or CUPS refuses it (the reason in GetLastError).
int EndDoc(HDC dc);
// Drops the pages and cancels the job: nothing is printed or written.
int AbortDoc(HDC dc);

constexpr int SP_ERROR = -1;
