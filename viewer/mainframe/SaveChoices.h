// The choices behind the viewer's save commands: the DWG version a plain save writes, the entries of
// the save-as dialog with the format and version each writes, the entry preselected for a drawing, and
// the free file name proposed for it.
#pragma once

#include <string>
#include <vector>

struct TSaveAsEntry {
    const wchar_t* description;
    const wchar_t* pattern;
    int format;   // 0 DWG, 1 DXF text, 2 DXF binary
    int version;  // the kit's DWG version code
};

// The kit's version code of the "saveversion" setting (0 and unknown values: the 2018 format).
int VersionCodeOfSaveVersion(int saveVersion);
const std::vector<TSaveAsEntry>& SaveAsEntries();
// The filter text of the save-as dialog (pairs ended by zeros, the list by another).
std::wstring SaveAsFilterText();
// Format and version of a 1-based entry; entry 0 (none reported) and unknown entries: DWG 2018.
TSaveAsEntry SaveAsEntryAt(int entry);
// The 1-based entry preselected for a drawing of that extension.
int PreselectedSaveEntry(const std::wstring& extension, int saveVersion);

struct TSaveProposal {
    std::wstring folder;     // with its separator
    std::wstring name;       // without folder and extension
    std::wstring extension;  // without the dot
};
// The proposal for a document path (empty for a drawing never saved); t3Copy adds "_t3"; the name is
// made free in its folder with "(1)", "(2)", ….
TSaveProposal ProposeSaveName(const std::wstring& path, bool newDrawing, bool t3Copy,
                              const std::wstring& documentsFolder);
