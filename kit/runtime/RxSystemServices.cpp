#include "kit/runtime/RxSystemServices.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>

#include "kit/runtime/RxModule.h"

ODRX_CONS_DEFINE_MEMBERS(OdRxSystemServices, OdRxObject)
ODRX_CONS_DEFINE_MEMBERS(ExSystemServices, OdRxSystemServices)

namespace {

std::string nativePath(const OdString& path) {
    OdString p = path;
    p.replace(L'\\', L'/');
    return p.toUtf8();
}

struct KitState {
    std::mutex mutex;
    OdRxSystemServices* services = nullptr;
    bool initialized = false;
    OdTraceFunc trace = nullptr;
    OdAssertFunc assertFunc = nullptr;
    OdCheckAssertGroupFunc group = nullptr;
    std::map<OdString, int, OdStringLessNoCase> bigFonts;
};

KitState& state() {
    static KitState s;
    return s;
}

}  // namespace

bool OdRxSystemServices::accessFile(const OdString& path, std::uint32_t mode) {
    std::string p = nativePath(path);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(p, ec))
        return false;
    std::ios::openmode m = std::ios::binary;
    if (mode & kFileRead)
        m |= std::ios::in;
    if (mode & kFileWrite)
        m |= std::ios::out | std::ios::app;
    std::fstream f(p, m);
    return bool(f);
}

std::int64_t OdRxSystemServices::getFileSize(const OdString& path) {
    std::error_code ec;
    auto size = std::filesystem::file_size(nativePath(path), ec);
    return ec ? -1 : std::int64_t(size);
}

OdString OdRxSystemServices::createGuid() {
    std::random_device rd;
    std::uint32_t v[4] = {rd(), rd(), rd(), rd()};
    OdString s;
    s.format(L"{%08X-%04X-%04X-%04X-%04X%08X}", v[0], v[1] >> 16, (v[1] & 0x0FFF) | 0x4000,
             (v[2] >> 16 & 0x3FFF) | 0x8000, v[2] & 0xFFFF, v[3]);
    return s;
}

void odrxInitialize(OdRxSystemServices* services) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.services = services;
    s.initialized = true;
}

void odrxUninitialize() {
    odrxDynamicLinker()->unloadAll();
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.services = nullptr;
    s.initialized = false;
}

bool odrxIsInitialized() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.initialized;
}

OdRxSystemServices* odrxSystemServices() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.services;
}

void odSetTraceFunc(OdTraceFunc func) {
    state().trace = func;
}
void odSetAssertFunc(OdAssertFunc func) {
    state().assertFunc = func;
}
void odSetCheckAssertGroupFunc(OdCheckAssertGroupFunc func) {
    state().group = func;
}

void odTrace(const wchar_t* message) {
    if (OdTraceFunc f = state().trace)
        f(message);
}

void odAssertReport(const char* expression, const char* file, int line, const char* group) {
    auto& s = state();
    if (s.group && !s.group(group))
        return;
    if (s.assertFunc)
        s.assertFunc(expression, file, line);
}

void odrxRegisterBigFont(const OdString& fileName, int codePageIndex) {
    OdString name = fileName;
    if (name.find(L'.') < 0)
        name += L".shx";
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.bigFonts.emplace(name, codePageIndex);
}

int odrxBigFontIndex(const OdString& fileName) {
    OdString name = fileName;
    if (name.find(L'.') < 0)
        name += L".shx";
    auto& s = state();
    std::lock_guard lock(s.mutex);
    auto it = s.bigFonts.find(name);
    return it == s.bigFonts.end() ? -1 : it->second;
}
