// The program's folders, path strings, unique names and whole-file reads. The path-string helpers
// never touch the file system; their behaviour at the edges (no separator, no dot) is relied on by
// their many callers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Folders. The program's own folders (data folder, UserData, Temp, ThumImg) are created on demand;
// a file standing where such a folder belongs is deleted first.
std::wstring GetExeDirPath(const wchar_t* relative);
std::wstring GetMainExePath();
std::wstring GetAppDataPath(const wchar_t* sub);
std::wstring GetDataDirPath(const wchar_t* sub);
std::wstring GetUserDataPath(const wchar_t* file);
std::wstring GetTempDataPath();
std::wstring GetConfigIniPath();
std::wstring GetThumbnailCacheDir();
std::wstring GetTempDirPath();
std::wstring GetDesktopDir();
std::wstring GetDocumentsPath(const wchar_t* sub);

// Path strings.
std::wstring GetFileExtension(const std::wstring& path, bool withDot);
std::wstring GetFileNameFromPath(const std::wstring& path, bool withExtension);
std::wstring GetDirectoryFromPath(const std::wstring& path, bool withSeparator);
std::wstring CombinePath(const std::wstring& folder, const std::wstring& name);
std::wstring GetParentFolder(const std::wstring& path);
std::wstring NormalizeLongPath(const std::wstring& path);
bool IsSamePath(const std::wstring& a, const std::wstring& b);

// Unique names.
std::wstring CreateGuidString();
std::wstring MakeRandomGuidString();
std::uint8_t RandomByte();
// folder must end with a separator; the name is only tested, not reserved.
std::wstring MakeUniqueFilePath(const std::wstring& folder, const std::wstring& extension);
std::wstring MakeNumberedFileName(const std::wstring& folder, const std::wstring& name,
                                  const std::wstring& extension, int start);

// Files.
// Reads a file of 1 byte to 4 GiB - 2 bytes whole; false for a missing, empty or unreadable file.
bool ReadWholeFile(const std::wstring& path, std::vector<std::uint8_t>& data);
bool IsDirectoryWritable(const std::wstring& folder);
// Deletes a folder and everything in it; a drive or file-system root is refused.
bool DeleteFolderTree(const std::wstring& path);
// Writes a zip archive with the one source file, named relative to prefix when it starts with it.
bool ZipSingleFile(const std::wstring& zipPath, const std::wstring& sourcePath, const std::wstring& prefix);

// This system's path for a program path (separators and case mapped as the platform does).
std::string ToNativePath(const std::wstring& path);
