#include "viewer/mainframe/SaveChoices.h"

#include "platform/core/CrtString.h"
#include "platform/core/Path.h"

namespace {}  // namespace

int VersionCodeOfSaveVersion(int saveVersion) {
    switch (saveVersion) {
        case 1:
            return 31;
        case 2:
            return 29;
        case 3:
            return 27;
        case 4:
            return 25;
        case 5:
            return 23;
        case 6:
            return 21;
        default:
            return 33;
    }
}

const std::vector<TSaveAsEntry>& SaveAsEntries() {
    static const std::vector<TSaveAsEntry> entries = {
        {L"DWG文件[R2018-R2022](*.dwg)", L"*.dwg", 0, 33},
        {L"DWG文件[R2013-R2017](*.dwg)", L"*.dwg", 0, 31},
        {L"DWG文件[R2010-R2012](*.dwg)", L"*.dwg", 0, 29},
        {L"DWG文件[R2007-R2009](*.dwg)", L"*.dwg", 0, 27},
        {L"DWG文件[R2004-R2006](*.dwg)", L"*.dwg", 0, 25},
        {L"DWG文件[R2000-R2003](*.dwg)", L"*.dwg", 0, 23},
        {L"DXF(ASCII)文件[R2018-R2022](*.dxf)", L"*.dxf", 1, 33},
        {L"DXF(ASCII)文件[R2013-R2017](*.dxf)", L"*.dxf", 1, 31},
        {L"DXF(ASCII)文件[R2010-R2012](*.dxf)", L"*.dxf", 1, 29},
        {L"DXF(ASCII)文件[R2007-R2009](*.dxf)", L"*.dxf", 1, 27},
        {L"DXF(ASCII)文件[R2004-R2006](*.dxf)", L"*.dxf", 1, 25},
        {L"DXF(ASCII)文件[R2000-R2003](*.dxf)", L"*.dxf", 1, 23},
        {L"DXF(BINARY)文件[R2018-R2022](*.dxf)", L"*.dxf", 2, 33},
        {L"DXF(BINARY)文件[R2013-R2017](*.dxf)", L"*.dxf", 2, 31},
        {L"DXF(BINARY)文件[R2010-R2012](*.dxf)", L"*.dxf", 2, 29},
        {L"DXF(BINARY)文件[R2007-R2009](*.dxf)", L"*.dxf", 2, 27},
        {L"DXF(BINARY)文件[R2004-R2006](*.dxf)", L"*.dxf", 2, 25},
        {L"DXF(BINARY)文件[R2000-R2003](*.dxf)", L"*.dxf", 2, 23},
    };
    return entries;
}

std::wstring SaveAsFilterText() {
    std::wstring text;
    for (const TSaveAsEntry& entry : SaveAsEntries()) {
        text += entry.description;
        text += L'\0';
        text += entry.pattern;
        text += L'\0';
    }
    text += L'\0';
    return text;
}

TSaveAsEntry SaveAsEntryAt(int entry) {
    const auto& entries = SaveAsEntries();
    if (entry < 1 || entry > static_cast<int>(entries.size())) {
        return entries.front();
    }
    return entries[static_cast<size_t>(entry - 1)];
}

int PreselectedSaveEntry(const std::wstring& extension, int saveVersion) {
    const int offset = saveVersion >= 1 && saveVersion <= 5 ? saveVersion : 0;
    return (_wcsicmp(extension.c_str(), L"dxf") == 0 ? 7 : 1) + offset;
}

TSaveProposal ProposeSaveName(const std::wstring& path, bool newDrawing, bool t3Copy,
                              const std::wstring& documentsFolder) {
    TSaveProposal p;
    if (!path.empty()) {
        const size_t slash = path.find_last_of(L"\\/");
        const std::wstring file = slash == std::wstring::npos ? path : path.substr(slash + 1);
        p.folder = slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
        const size_t dot = file.rfind(L'.');
        p.name = dot == std::wstring::npos ? file : file.substr(0, dot);
        const std::wstring ext = dot == std::wstring::npos ? std::wstring() : file.substr(dot + 1);
        if (newDrawing || t3Copy) {
            p.extension = L"dwg";
        } else {
            p.extension =
                _wcsicmp(ext.c_str(), L"dwg") == 0 || _wcsicmp(ext.c_str(), L"dxf") == 0 ? ext : L"dwg";
        }
    } else {
        p.folder = np::WithTrailingSeparator(documentsFolder);
        p.name = L"CAD文件";
        p.extension = L"dwg";
    }
    if (t3Copy) {
        p.name += L"_t3";
    }
    const std::wstring base = p.name;
    for (int i = 0;; ++i) {
        const std::wstring name = i == 0 ? base : base + L"(" + std::to_wstring(i) + L")";
        const std::wstring candidate = p.folder + name + L"." + p.extension;
        if (!PathFileExistsW(candidate.c_str())) {
            p.name = name.substr(0, 259);
            break;
        }
    }
    return p;
}
