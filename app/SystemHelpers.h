// Small system helpers shared by the installation information, usage events, message loops and
// windows: registry strings, the product's ini keys, local time text, the Windows-version test,
// network availability and bringing a window to the front. None keeps state.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "platform/core/WinTypes.h"

std::vector<BYTE> ReadRegValue(HKEY root, const std::wstring& subKey, const std::wstring& valueName,
                               DWORD* type);
// REG_SZ, or the first string of a REG_MULTI_SZ; anything else (REG_EXPAND_SZ included) is empty.
std::wstring ReadRegString(HKEY root, const std::wstring& subKey, const std::wstring& valueName);
// Creates the sub-key when given; returns the Win32 error code of the first failing call, 0 on success.
LONG WriteRegString(HKEY root, const wchar_t* subKey, const std::wstring& valueName, const std::wstring& data,
                    DWORD dataBytes);

// The sibling PDF program and image viewer, found through their launcher keys; a file they cannot take
// (no such program installed) opens in the desktop's default program for its type.
void OpenWithPdfApp(const std::wstring& file);
void OpenWithImageViewer(const std::wstring& file);
// The image viewer's program: its launcher's folder and "Glimora.exe"; empty when it is not registered.
std::wstring GetImageViewerExePath();

struct VS_FIXEDFILEINFO;
// The fixed version record of an executable's version resource; false when the file has none.
bool GetFixedFileInfo(const std::wstring& path, VS_FIXEDFILEINFO& info);
// "major.minor.patch.build" of the file version; "0.0.0.0" for a file without a version resource,
// empty when path is empty or names no file.
std::wstring GetFileVersionString(const std::wstring& path);

// A key of the product's section; a value beginning with "*" counts as absent (out unchanged).
bool ReadProductIniString(const std::wstring& iniPath, const std::wstring& key, std::wstring& out);

// Local time as "%Y-%m-%d %H:%M:%S"; empty when it cannot be formatted.
std::wstring FormatLocalTime(std::time_t seconds);

bool IsWin10Client();
bool IsNetworkAvailable();
void ForceForegroundWindow(HWND window);
