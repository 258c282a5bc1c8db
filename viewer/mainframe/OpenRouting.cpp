/*
 * Sorts paths by extension into the roads the viewer can open and turns a file list into ordered
 * steps. RoadOfPath is the common test: RouteOpenFiles uses it to build steps, FilterDroppedFiles
 * to thin out a drop beforehand.
 */
#include "viewer/mainframe/OpenRouting.h"

#include "platform/core/FileSystem.h"
#include "platform/core/Path.h"

namespace {

constexpr size_t kMaxDroppedFiles = 100;

// Builds a search key in the form of the filter lists: "C:\a\Plan.DWG" gives "*.dwg;". A dot
// before the last separator belongs to a folder, so "C:\v1.2\plan" gives an empty key.
std::wstring ExtensionKey(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    const size_t dot = path.rfind(L'.');
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) {
        return {};
    }
    std::wstring ext = path.substr(dot);
    for (wchar_t& c : ext) {
        if (c >= L'A' && c <= L'Z') {
            c = static_cast<wchar_t>(c - L'A' + L'a');
        }
    }
    return L"*" + ext + L";";
}

}  // namespace

int ActionCodeOfWord(const std::wstring& word) {
    if (word == L"print") {
        return 2;
    }
    if (word == L"topdf") {
        return 3;
    }
    if (word == L"toimg") {
        return 4;
    }
    if (word == L"viewrect") {
        return 1;
    }
    return 0;
}

bool RoadOfPath(const std::wstring& path, OpenRoad& road) {
    const std::wstring key = ExtensionKey(path);
    if (key.empty()) {
        return false;
    }
    // The star and semicolon make the search match whole extensions: "*.dw;" is not found, though
    // ".dw" begins ".dwg".
    if (std::wstring(L"*.dwg;*.dxf;").find(key) != std::wstring::npos) {
        road = OpenRoad::Drawing;
        return true;
    }
    if (std::wstring(L"*.dwf;*.dwfx;").find(key) != std::wstring::npos) {
        road = OpenRoad::Dwf;
        return true;
    }
    if (std::wstring(L"*.pdf;").find(key) != std::wstring::npos) {
        road = OpenRoad::Pdf;
        return true;
    }
    return false;
}

std::vector<TOpenStep> RouteOpenFiles(const std::vector<std::wstring>& files,
                                      const std::wstring& actionWord) {
    std::vector<TOpenStep> steps;
    for (size_t i = 0; i < files.size(); ++i) {
        OpenRoad road;
        if (!RoadOfPath(files[i], road)) {
            continue;
        }
        TOpenStep step{road, files[i], 0, {}};
        // The action belongs to the last file of the list, not the last one accepted: for a.dwg,
        // b.pdf and "print" no step gets a code.
        if (road == OpenRoad::Drawing && i + 1 == files.size() && !actionWord.empty()) {
            step.actionCode = ActionCodeOfWord(actionWord);
            if (actionWord == L"measure" || actionWord == L"dimension" || actionWord == L"draw") {
                step.toolRow = actionWord;
            }
        }
        steps.push_back(std::move(step));
    }
    return steps;
}

std::vector<std::wstring> FilterDroppedFiles(const std::vector<std::wstring>& dropped) {
    std::vector<std::wstring> taken;
    if (dropped.size() > kMaxDroppedFiles) {
        return taken;
    }
    for (const std::wstring& path : dropped) {
        // A folder may be named like a drawing, so the disk is asked before the extension counts.
        if (path.empty() || PathIsDirectoryW(path.c_str())) {
            continue;
        }
        const size_t slash = path.find_last_of(L"\\/");
        if (slash != std::wstring::npos && slash + 1 == path.size()) {
            continue;
        }
        OpenRoad road;
        if (RoadOfPath(path, road)) {
            taken.push_back(path);
        }
    }
    return taken;
}
