#include "ui/core/StartupTables.h"

#include <map>

#include "platform/win/WinUser.h"

namespace np::ui {

const std::wstring kLineStylePlaceholder(30, L'_');
const std::wstring kWebEngineArchiveUrl = L"https://download.norvoplanora.com/mirel/cef.7z";
const std::wstring kWebEngineLibraryDigest;
const std::wstring kWebViewModule = L"WebView.dll";
const std::wstring kWebEngineHost = L"cef\\CefView.exe";
const std::wstring kWebEngineHostManifest = L"cef\\CefView.exe.manifest";
const std::wstring kPlatformName = L"windows";
const std::wstring kRootMarker = L"%%Root%%";

std::wstring& OperatingSystemName() {
    static std::wstring name;
    return name;
}

std::wstring ConverterAcceptedTypes(const std::string& panelClass) {
    static const std::map<std::string, std::wstring> types = {
        {"CCadChgVersionPanel", L"*.dwg;*.dxf;"}, {"CCadConvertFmtPanel", L"*.dwg;*.dxf;"},
        {"CCadFromDxfPanel", L"*.dxf;"},          {"CCadToImgPanel", L"*.dwg;*.dxf;"},
        {"CCadToPdfPanel", L"*.dwg;*.dxf;"},      {"CPdfToCadPanel", L"*.pdf;"},
        {"CTZCadToT3Panel", L"*.dwg;"},
    };
    auto it = types.find(panelClass);
    return it == types.end() ? std::wstring() : it->second;
}

const std::array<UINT, 8>& AutoCadClipboardFormats() {
    static const std::array<UINT, 8> ids = [] {
        std::array<UINT, 8> out{};
        for (size_t i = 0; i < out.size(); ++i) {
            out[i] = RegisterClipboardFormatW(kAutoCadClipboardFormatNames[i]);
        }
        return out;
    }();
    return ids;
}

namespace {
// The formats exist from process start, so every copy and paste agrees on them.
const bool kFormatsRegistered = (AutoCadClipboardFormats(), true);
}  // namespace

}  // namespace np::ui
