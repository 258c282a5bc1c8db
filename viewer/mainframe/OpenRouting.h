// Which road each file takes when the viewer opens a list of files: drawings are opened (with an action
// code for the last one when an action word was given), DWF and PDF files are imported into new
// drawings, anything else is skipped.
#pragma once

#include <string>
#include <vector>

enum class OpenRoad { Drawing, Dwf, Pdf };

struct TOpenStep {
    OpenRoad road;
    std::wstring path;
    int actionCode = 0;
    // "measure", "dimension" or "draw" when the action word selects a tool row first; else empty.
    std::wstring toolRow;
};

// The action code of an action word (exact, case-sensitive): print 2, topdf 3, toimg 4, viewrect 1,
// anything else 0.
int ActionCodeOfWord(const std::wstring& word);
// The road of a path by its extension (any case), or false for a file the viewer does not open.
bool RoadOfPath(const std::wstring& path, OpenRoad& road);
std::vector<TOpenStep> RouteOpenFiles(const std::vector<std::wstring>& files, const std::wstring& actionWord);
// The dropped paths the viewer takes, in drop order: no folders, no names ending in a separator, only
// the extensions it opens; more than 100 files are refused whole.
std::vector<std::wstring> FilterDroppedFiles(const std::vector<std::wstring>& dropped);
