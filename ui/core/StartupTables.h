// Process-wide constants that other areas read, set once before the program's entry point: texts
// and tables of the property controls, the web view and the converter panels, and the clipboard
// formats of drawing copies.
#pragma once

#include <array>
#include <string>

#include "platform/core/WinTypes.h"

namespace np::ui {

// Thirty underscores: the shown text of some line-style items.
extern const std::wstring kLineStylePlaceholder;
// The web engine the embedded web view installs: where its archive comes from and the digest its main
// library must have (deployment settings; an empty digest accepts no engine).
extern const std::wstring kWebEngineArchiveUrl;
extern const std::wstring kWebEngineLibraryDigest;
extern const std::wstring kWebViewModule;          // "WebView.dll"
extern const std::wstring kWebEngineHost;          // "cef\CefView.exe"
extern const std::wstring kWebEngineHostManifest;  // "cef\CefView.exe.manifest"
extern const std::wstring kPlatformName;           // "windows"
// The fixed marker name of the local drawing browser and the layer manager.
extern const std::wstring kRootMarker;
// The operating-system name, filled by the shell's helpers on first use.
std::wstring& OperatingSystemName();

// The file patterns a converter panel accepts ("*.dwg;*.dxf;"), by the panel's class name; empty for
// any other name.
std::wstring ConverterAcceptedTypes(const std::string& panelClass);

// The ids of "AutoCAD.r15" to "AutoCAD.r22", registered in that order (0 where registration failed).
inline constexpr const wchar_t* kAutoCadClipboardFormatNames[8] = {
    L"AutoCAD.r15", L"AutoCAD.r16", L"AutoCAD.r17", L"AutoCAD.r18",
    L"AutoCAD.r19", L"AutoCAD.r20", L"AutoCAD.r21", L"AutoCAD.r22",
};
const std::array<UINT, 8>& AutoCadClipboardFormats();

}  // namespace np::ui
