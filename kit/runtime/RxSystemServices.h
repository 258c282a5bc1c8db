#pragma once

#include <cstdint>

#include "kit/runtime/RxObject.h"

// The platform services the kit calls for files and similar: a program may derive its own and hand
// it to odrxInitialize.
class OdRxSystemServices : public OdRxObject {
    ODRX_DECLARE_MEMBERS(OdRxSystemServices);

    // Access modes of accessFile.
    enum { kFileRead = 0x80000000u, kFileWrite = 0x40000000u };

    OdRxSystemServices() = default;
    // Whether the file exists and can be opened in the mode (backslash paths are accepted).
    virtual bool accessFile(const OdString& path, std::uint32_t mode = kFileRead);
    virtual std::int64_t getFileSize(const OdString& path);
    virtual OdString createGuid();
};
using OdRxSystemServicesPtr = OdSmartPtr<OdRxSystemServices>;

// The kit's stock system services, used unchanged by programs without rules of their own.
class ExSystemServices : public OdRxSystemServices {
    ODRX_DECLARE_MEMBERS(ExSystemServices);
    ExSystemServices() = default;
};

// Starts the kit with the given services (kept, not owned); odrxUninitialize ends it and unloads the
// modules. A second start while started only replaces the services.
void odrxInitialize(OdRxSystemServices* services);
void odrxUninitialize();
bool odrxIsInitialized();
OdRxSystemServices* odrxSystemServices();

// Trace and assertion hooks; a program silences them by installing functions that do nothing.
using OdTraceFunc = void (*)(const wchar_t* message);
using OdAssertFunc = void (*)(const char* expression, const char* file, int line);
using OdCheckAssertGroupFunc = bool (*)(const char* group);
void odSetTraceFunc(OdTraceFunc func);
void odSetAssertFunc(OdAssertFunc func);
void odSetCheckAssertGroupFunc(OdCheckAssertGroupFunc func);
void odTrace(const wchar_t* message);
void odAssertReport(const char* expression, const char* file, int line, const char* group = nullptr);

// Big fonts by code-page index (1 Japanese, 2 traditional Chinese, 3 Korean, 5 simplified Chinese).
// ".shx" is added to names without a dot; a name registered twice keeps its first index.
void odrxRegisterBigFont(const OdString& fileName, int codePageIndex);
// The index of a big font file, or -1.
int odrxBigFontIndex(const OdString& fileName);
