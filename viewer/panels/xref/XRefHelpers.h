// The rules of the reference windows that depend on data only: the name a picked file gives its
// reference, the units of a drawing, the path stored for a reference, the words of a row, the rows a
// list keeps and the name proposed for a bound copy.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

// The file name without folder (cut at the last '\', else the last '/') and without its last
// extension, with the characters a block name cannot hold removed: "My Plan;rev.dwg" gives MyPlanrev.
std::wstring XRefNameFromPath(const std::wstring& path);

// The name and millimetres per unit of a drawing's insertion-units code; unknown codes are unitless.
const wchar_t* XRefUnitName(int code);
double XRefUnitFactor(int code);

// A path is relative when it has no drive letter and does not start with a separator.
bool IsRelativeXRefPath(const std::wstring& path);
// The path of file relative to folder (a directory), with backslashes: ".\x\r.dwg", "..\r.dwg"; empty
// when there is none (another drive, one of them relative, no folder).
std::wstring RelativeXRefPath(const std::wstring& folder, const std::wstring& file);
// What a reference stores: the relative path when asked for and possible, else the full one.
std::wstring StoredXRefPath(const std::wstring& hostFilePath, const std::wstring& file, bool relative);
// The file a saved path names, relative ones from the folder of the host drawing.
std::wstring XRefCandidateFile(const std::wstring& hostFilePath, const std::wstring& savedPath);

// The word and badge picture of a reference's status.
const wchar_t* XRefStatusWord(int status);
const wchar_t* XRefStatusBadge(int status);
// The size cell: empty for 0 bytes, else the file size text ("1.50KB").
std::wstring XRefSizeText(std::uint64_t bytes);

// How many rows a list of row height r keeps alive in a view H high: ceil(H / r) + 1.
int XRefRowsInView(int viewHeight, int rowHeight);
// The first row shown when the list is scrolled by scrollTop, for n rows and d rows in view, and the
// top of that row.
void XRefFirstRow(int n, int d, int rowHeight, int scrollTop, int& first, int& top);

// The name proposed for the bound copy: the drawing's file name without extension, then "_YYYY-MM-DD".
std::wstring BindAllDefaultName(const std::wstring& drawingPath, const std::tm& localDate);
