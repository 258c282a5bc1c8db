#include "app/PVConfigMgr.h"

#include "app/PathHelpers.h"
#include "app/ProductDef.h"
#include "platform/core/FileSystem.h"
#include "platform/core/KnownFolders.h"
#include "platform/core/Path.h"

namespace {

enum class Kind { Int, Bool, Float, String };

// One row per key, in file order: the initial value a never-loaded manager holds and the value a
// load gives for a missing key (the two differ for a few keys on purpose).
struct TPVKeyDef {
    const wchar_t* key;
    Kind kind;
    void* (*member)(CPVConfigMgr&);
    int initialInt;
    int absentInt;
    float initialFloat;
    float absentFloat;
    const wchar_t* initialText;
};

// clang-format off
const TPVKeyDef kPVKeys[] = {
    {L"openifinitialdir", Kind::String, [](CPVConfigMgr& m) -> void* { return &m.openifinitialdir; }, 0, 0, 0.0f, 0.0f, L""},
    {L"maxmainwnd", Kind::Bool, [](CPVConfigMgr& m) -> void* { return &m.maxmainwnd; }, 1, 1, 0.0f, 0.0f, nullptr},
    {L"mainwndwidth", Kind::Int, [](CPVConfigMgr& m) -> void* { return &m.mainwndwidth; }, 0, 0, 0.0f, 0.0f, nullptr},
    {L"mainwndheight", Kind::Int, [](CPVConfigMgr& m) -> void* { return &m.mainwndheight; }, 0, 0, 0.0f, 0.0f, nullptr},
    {L"bkgclr", Kind::Int, [](CPVConfigMgr& m) -> void* { return &m.bkgclr; }, 0, 0, 0.0f, 0.0f, nullptr},
    {L"isassoccadfile", Kind::Bool, [](CPVConfigMgr& m) -> void* { return &m.m_settingData.isassoccadfile; }, 1, 1, 0.0f, 0.0f, nullptr},
    {L"odavdname", Kind::String, [](CPVConfigMgr& m) -> void* { return &m.m_settingData.odavdname; }, 0, 0, 0.0f, 0.0f, L"WinOpenGL.txv"},
    {L"measurelineclr", Kind::Int, [](CPVConfigMgr& m) -> void* { return &m.m_settingData.measurelineclr; }, 0x00FF00, 0x00FF00, 0.0f, 0.0f, nullptr},
    {L"measurelineclrindex", Kind::Int, [](CPVConfigMgr& m) -> void* { return &m.m_settingData.measurelineclrindex; }, 3, 3, 0.0f, 0.0f, nullptr},
    {L"measuretextclr", Kind::Int, [](CPVConfigMgr& m) -> void* { return &m.m_settingData.measuretextclr; }, 0x00FF00, 0x00FF00, 0.0f, 0.0f, nullptr},
    {L"measuretextclrindex", Kind::Int, [](CPVConfigMgr& m) -> void* { return &m.m_settingData.measuretextclrindex; }, 3, 3, 0.0f, 0.0f, nullptr},
    {L"measureautosize", Kind::Bool, [](CPVConfigMgr& m) -> void* { return &m.m_settingData.measureautosize; }, 1, 1, 0.0f, 0.0f, nullptr},
    {L"measurearrowheadsize", Kind::Float, [](CPVConfigMgr& m) -> void* { return &m.m_settingData.measurearrowheadsize; }, 0, 0, 100.0f, 100.0f, nullptr},
    {L"measuretextsize", Kind::Float, [](CPVConfigMgr& m) -> void* { return &m.m_settingData.measuretextsize; }, 0, 0, 100.0f, 100.0f, nullptr},
    {L"measureprecision", Kind::Int, [](CPVConfigMgr& m) -> void* { return &m.m_settingData.measureprecision; }, 2, 2, 0.0f, 0.0f, nullptr},
    {L"measurescalenum", Kind::Int, [](CPVConfigMgr& m) -> void* { return &m.m_settingData.measurescalenum; }, 1000, 1000, 0.0f, 0.0f, nullptr},
    {L"measurescaleden", Kind::Int, [](CPVConfigMgr& m) -> void* { return &m.m_settingData.measurescaleden; }, 1000, 1000, 0.0f, 0.0f, nullptr},
    {L"isshowmeasureresultwnd", Kind::Bool, [](CPVConfigMgr& m) -> void* { return &m.m_settingData.isshowmeasureresultwnd; }, 1, 1, 0.0f, 0.0f, nullptr},
    {L"issavemeasureent", Kind::Bool, [](CPVConfigMgr& m) -> void* { return &m.m_settingData.issavemeasureent; }, 1, 1, 0.0f, 0.0f, nullptr},
    {L"onlyviewportformodel", Kind::Bool, [](CPVConfigMgr& m) -> void* { return &m.m_settingData.onlyviewportformodel; }, 1, 1, 0.0f, 0.0f, nullptr},
    {L"isautobackup", Kind::Bool, [](CPVConfigMgr& m) -> void* { return &m.m_settingData.isautobackup; }, 1, 1, 0.0f, 0.0f, nullptr},
    {L"backuptinterval", Kind::Int, [](CPVConfigMgr& m) -> void* { return &m.m_settingData.backuptinterval; }, 5, 5, 0.0f, 0.0f, nullptr},
    {L"backupmaxcount", Kind::Int, [](CPVConfigMgr& m) -> void* { return &m.m_settingData.backupmaxcount; }, 20, 20, 0.0f, 0.0f, nullptr},
    {L"backupmaxday", Kind::Int, [](CPVConfigMgr& m) -> void* { return &m.m_settingData.backupmaxday; }, 7, 7, 0.0f, 0.0f, nullptr},
    {L"backuppath", Kind::String, [](CPVConfigMgr& m) -> void* { return &m.m_settingData.backuppath; }, 0, 0, 0.0f, 0.0f, L""},
    {L"saveversion", Kind::Int, [](CPVConfigMgr& m) -> void* { return &m.m_settingData.saveversion; }, 0, 0, 0.0f, 0.0f, nullptr},
    {L"ismeasurelenaligned", Kind::Bool, [](CPVConfigMgr& m) -> void* { return &m.ismeasurelenaligned; }, 1, 1, 0.0f, 0.0f, nullptr},
    {L"ismeasureangulartl", Kind::Bool, [](CPVConfigMgr& m) -> void* { return &m.ismeasureangulartl; }, 1, 1, 0.0f, 0.0f, nullptr},
    {L"ismeasureregionfill", Kind::Bool, [](CPVConfigMgr& m) -> void* { return &m.ismeasureregionfill; }, 1, 1, 0.0f, 0.0f, nullptr},
    {L"ismeasureregiondefaultunit", Kind::Bool, [](CPVConfigMgr& m) -> void* { return &m.ismeasureregiondefaultunit; }, 0, 0, 0.0f, 0.0f, nullptr},
    {L"measureareamode", Kind::Int, [](CPVConfigMgr& m) -> void* { return &m.measureareamode; }, 0, 0, 0.0f, 0.0f, nullptr},
    {L"measureperimetermode", Kind::Int, [](CPVConfigMgr& m) -> void* { return &m.measureperimetermode; }, 0, 0, 0.0f, 0.0f, nullptr},
    {L"ismpeachsegdim", Kind::Bool, [](CPVConfigMgr& m) -> void* { return &m.ismpeachsegdim; }, 1, 1, 0.0f, 0.0f, nullptr},
    {L"ismpltotaldim", Kind::Bool, [](CPVConfigMgr& m) -> void* { return &m.ismpltotaldim; }, 1, 1, 0.0f, 0.0f, nullptr},
    {L"ismpleachsegdim", Kind::Bool, [](CPVConfigMgr& m) -> void* { return &m.ismpleachsegdim; }, 0, 1, 0.0f, 0.0f, nullptr},
    {L"isshowgrip", Kind::Bool, [](CPVConfigMgr& m) -> void* { return &m.isshowgrip; }, 0, 0, 0.0f, 0.0f, nullptr},
    {L"isdisplaylineweight", Kind::Bool, [](CPVConfigMgr& m) -> void* { return &m.isdisplaylineweight; }, 0, 0, 0.0f, 0.0f, nullptr},
    {L"isenablegripsnap", Kind::Bool, [](CPVConfigMgr& m) -> void* { return &m.isenablegripsnap; }, 0, 0, 0.0f, 0.0f, nullptr},
    {L"lastusedprintname", Kind::String, [](CPVConfigMgr& m) -> void* { return &m.lastusedprintname; }, 0, 0, 0.0f, 0.0f, L""},
    {L"lastusedppapersize", Kind::String, [](CPVConfigMgr& m) -> void* { return &m.lastusedppapersize; }, 0, 0, 0.0f, 0.0f, L""},
    {L"isportraitofpaper", Kind::Bool, [](CPVConfigMgr& m) -> void* { return &m.isportraitofpaper; }, 1, 0, 0.0f, 0.0f, nullptr},
    {L"printcolortype", Kind::Int, [](CPVConfigMgr& m) -> void* { return &m.printcolortype; }, 0, 4, 0.0f, 0.0f, nullptr},
    {L"isfittopaper", Kind::Bool, [](CPVConfigMgr& m) -> void* { return &m.isfittopaper; }, 1, 1, 0.0f, 0.0f, nullptr},
    {L"printenablelw", Kind::Bool, [](CPVConfigMgr& m) -> void* { return &m.printenablelw; }, 0, 0, 0.0f, 0.0f, nullptr},
    {L"isusegdiprint", Kind::Bool, [](CPVConfigMgr& m) -> void* { return &m.isusegdiprint; }, 1, 1, 0.0f, 0.0f, nullptr},
    {L"ismmunitforcstmscale", Kind::Bool, [](CPVConfigMgr& m) -> void* { return &m.ismmunitforcstmscale; }, 1, 1, 0.0f, 0.0f, nullptr},
    {L"numeratorforcstmscale", Kind::Float, [](CPVConfigMgr& m) -> void* { return &m.numeratorforcstmscale; }, 0, 0, 1.0f, 1.0f, nullptr},
    {L"denominatorforcstmscale", Kind::Float, [](CPVConfigMgr& m) -> void* { return &m.denominatorforcstmscale; }, 0, 0, 300.0f, 300.0f, nullptr},
    {L"lineclrfortopdf", Kind::Int, [](CPVConfigMgr& m) -> void* { return &m.lineclrfortopdf; }, 0, 2, 0.0f, 0.0f, nullptr},
    {L"bkgclrfortopdf", Kind::Int, [](CPVConfigMgr& m) -> void* { return &m.bkgclrfortopdf; }, 0xFFFFFF, 0xFFFFFF, 0.0f, 0.0f, nullptr},
    {L"lineweightfortopdf", Kind::Float, [](CPVConfigMgr& m) -> void* { return &m.lineweightfortopdf; }, 0, 0, 0.0f, 0.0f, nullptr},
    {L"papersizetypefortopdf", Kind::Int, [](CPVConfigMgr& m) -> void* { return &m.papersizetypefortopdf; }, 0, 0, 0.0f, 0.0f, nullptr},
    {L"isportraitfortopdf", Kind::Bool, [](CPVConfigMgr& m) -> void* { return &m.isportraitfortopdf; }, 1, 0, 0.0f, 0.0f, nullptr},
    {L"dstpathfortopdf", Kind::String, [](CPVConfigMgr& m) -> void* { return &m.dstpathfortopdf; }, 0, 0, 0.0f, 0.0f, L""},
    {L"ismergemvrtoonepdffile", Kind::Bool, [](CPVConfigMgr& m) -> void* { return &m.ismergemvrtoonepdffile; }, 0, 0, 0.0f, 0.0f, nullptr},
    {L"lineclrfortoimg", Kind::Int, [](CPVConfigMgr& m) -> void* { return &m.lineclrfortoimg; }, 0, 0, 0.0f, 0.0f, nullptr},
    {L"bkgclrfortoimg", Kind::Int, [](CPVConfigMgr& m) -> void* { return &m.bkgclrfortoimg; }, 0, 0, 0.0f, 0.0f, nullptr},
    {L"lineweightfortoimg", Kind::Float, [](CPVConfigMgr& m) -> void* { return &m.lineweightfortoimg; }, 0, 0, 0.0f, 0.0f, nullptr},
    {L"qualityfortoimg", Kind::Int, [](CPVConfigMgr& m) -> void* { return &m.qualityfortoimg; }, 0, 0, 0.0f, 0.0f, nullptr},
    {L"imgfileextfortoimg", Kind::String, [](CPVConfigMgr& m) -> void* { return &m.imgfileextfortoimg; }, 0, 0, 0.0f, 0.0f, L"jpg"},
    {L"dstpathfortoimg", Kind::String, [](CPVConfigMgr& m) -> void* { return &m.dstpathfortoimg; }, 0, 0, 0.0f, 0.0f, L""},
    {L"textfontname", Kind::String, [](CPVConfigMgr& m) -> void* { return &m.textfontname; }, 0, 0, 0.0f, 0.0f, L""},
    {L"textisbold", Kind::Bool, [](CPVConfigMgr& m) -> void* { return &m.textisbold; }, 0, 0, 0.0f, 0.0f, nullptr},
    {L"textisitalics", Kind::Bool, [](CPVConfigMgr& m) -> void* { return &m.textisitalics; }, 0, 0, 0.0f, 0.0f, nullptr},
    {L"textclr", Kind::Int, [](CPVConfigMgr& m) -> void* { return &m.textclr; }, 0, 0, 0.0f, 0.0f, nullptr},
    {L"isautotextfontheight", Kind::Bool, [](CPVConfigMgr& m) -> void* { return &m.isautotextfontheight; }, 0, 1, 0.0f, 0.0f, nullptr},
    {L"textfontheight", Kind::Float, [](CPVConfigMgr& m) -> void* { return &m.textfontheight; }, 0, 0, 100.0f, 100.0f, nullptr},
    {L"mtextalitype", Kind::Int, [](CPVConfigMgr& m) -> void* { return &m.mtextalitype; }, 0, 0, 0.0f, 0.0f, nullptr},
    {L"mtextlinespacingf", Kind::Float, [](CPVConfigMgr& m) -> void* { return &m.mtextlinespacingf; }, 0, 0, 1.0f, 1.0f, nullptr},
    {L"mtextcharspacingf", Kind::Float, [](CPVConfigMgr& m) -> void* { return &m.mtextcharspacingf; }, 0, 0, 1.0f, 1.0f, nullptr},
    {L"ismtextsingleclr", Kind::Bool, [](CPVConfigMgr& m) -> void* { return &m.ismtextsingleclr; }, 1, 1, 0.0f, 0.0f, nullptr},
    {L"cloudlinetype", Kind::Int, [](CPVConfigMgr& m) -> void* { return &m.cloudlinetype; }, -1, -1, 0.0f, 0.0f, nullptr},
    {L"cloudlineclr", Kind::Int, [](CPVConfigMgr& m) -> void* { return &m.cloudlineclr; }, 0, 0, 0.0f, 0.0f, nullptr},
    {L"isautocloudlinearclen", Kind::Bool, [](CPVConfigMgr& m) -> void* { return &m.isautocloudlinearclen; }, 1, 1, 0.0f, 0.0f, nullptr},
    {L"cloudlinearclen", Kind::Float, [](CPVConfigMgr& m) -> void* { return &m.cloudlinearclen; }, 0, 0, 100.0f, 100.0f, nullptr},
    {L"dimshapefillclr", Kind::Int, [](CPVConfigMgr& m) -> void* { return &m.dimshapefillclr; }, 0, 0, 0.0f, 0.0f, nullptr},
    {L"leadertalitype", Kind::Int, [](CPVConfigMgr& m) -> void* { return &m.leadertalitype; }, 0, 0, 0.0f, 0.0f, nullptr},
    {L"leaderhstype", Kind::Int, [](CPVConfigMgr& m) -> void* { return &m.leaderhstype; }, 0, 0, 0.0f, 0.0f, nullptr},
    {L"mleadertalitype", Kind::Int, [](CPVConfigMgr& m) -> void* { return &m.mleadertalitype; }, 0, 0, 0.0f, 0.0f, nullptr},
    {L"mleaderfangletype", Kind::Int, [](CPVConfigMgr& m) -> void* { return &m.mleaderfangletype; }, 0, 0, 0.0f, 0.0f, nullptr},
    {L"mleaderhstype", Kind::Int, [](CPVConfigMgr& m) -> void* { return &m.mleaderhstype; }, 0, 0, 0.0f, 0.0f, nullptr},
    {L"ltleadertalitype", Kind::Int, [](CPVConfigMgr& m) -> void* { return &m.ltleadertalitype; }, 0, 0, 0.0f, 0.0f, nullptr},
    {L"ltleaderhascircpt", Kind::Bool, [](CPVConfigMgr& m) -> void* { return &m.ltleaderhascircpt; }, 0, 0, 0.0f, 0.0f, nullptr},
    {L"selentitymode", Kind::Int, [](CPVConfigMgr& m) -> void* { return &m.selentitymode; }, 0, 0, 0.0f, 0.0f, nullptr},
    {L"nohintforclosecurlayer", Kind::Bool, [](CPVConfigMgr& m) -> void* { return &m.nohintforclosecurlayer; }, 0, 0, 0.0f, 0.0f, nullptr},
    {L"islinecontinuousdraw", Kind::Bool, [](CPVConfigMgr& m) -> void* { return &m.islinecontinuousdraw; }, 1, 1, 0.0f, 0.0f, nullptr},
    {L"islineahsautosize", Kind::Bool, [](CPVConfigMgr& m) -> void* { return &m.islineahsautosize; }, 1, 1, 0.0f, 0.0f, nullptr},
    {L"linearrowheadsize", Kind::Float, [](CPVConfigMgr& m) -> void* { return &m.linearrowheadsize; }, 0, 0, 100.0f, 100.0f, nullptr},
    {L"isonearrowheadonhead", Kind::Bool, [](CPVConfigMgr& m) -> void* { return &m.isonearrowheadonhead; }, 1, 1, 0.0f, 0.0f, nullptr},
    {L"allowmorecadcmpwnd", Kind::Bool, [](CPVConfigMgr& m) -> void* { return &m.allowmorecadcmpwnd; }, 0, 0, 0.0f, 0.0f, nullptr},
    {L"layerwndwidth", Kind::Int, [](CPVConfigMgr& m) -> void* { return &m.layerwndwidth; }, 0, 0, 0.0f, 0.0f, nullptr},
    {L"layerwndheight", Kind::Int, [](CPVConfigMgr& m) -> void* { return &m.layerwndheight; }, 0, 0, 0.0f, 0.0f, nullptr},
    {L"measurelayerwndwidth", Kind::Int, [](CPVConfigMgr& m) -> void* { return &m.measurelayerwndwidth; }, 0, 0, 0.0f, 0.0f, nullptr},
    {L"measurelayerwndheight", Kind::Int, [](CPVConfigMgr& m) -> void* { return &m.measurelayerwndheight; }, 0, 0, 0.0f, 0.0f, nullptr},
    {L"xrefwndwidth", Kind::Int, [](CPVConfigMgr& m) -> void* { return &m.xrefwndwidth; }, 0, 0, 0.0f, 0.0f, nullptr},
    {L"xrefwndheight", Kind::Int, [](CPVConfigMgr& m) -> void* { return &m.xrefwndheight; }, 0, 0, 0.0f, 0.0f, nullptr},
    {L"hatchcetype", Kind::Int, [](CPVConfigMgr& m) -> void* { return &m.hatchcetype; }, 0, 0, 0.0f, 0.0f, nullptr},
    {L"hatchcfillclr", Kind::Int, [](CPVConfigMgr& m) -> void* { return &m.hatchcfillclr; }, 0, 0, 0.0f, 0.0f, nullptr},
    {L"hatchcntransp", Kind::Int, [](CPVConfigMgr& m) -> void* { return &m.hatchcntransp; }, 100, 100, 0.0f, 0.0f, nullptr},
    {L"issamescalexref", Kind::Bool, [](CPVConfigMgr& m) -> void* { return &m.issamescalexref; }, 1, 1, 0.0f, 0.0f, nullptr},
    {L"issetposonviewxref", Kind::Bool, [](CPVConfigMgr& m) -> void* { return &m.issetposonviewxref; }, 0, 0, 0.0f, 0.0f, nullptr},
    {L"issetrotonviewxref", Kind::Bool, [](CPVConfigMgr& m) -> void* { return &m.issetrotonviewxref; }, 0, 0, 0.0f, 0.0f, nullptr},
    {L"isattachmentxref", Kind::Bool, [](CPVConfigMgr& m) -> void* { return &m.isattachmentxref; }, 1, 1, 0.0f, 0.0f, nullptr},
};
// clang-format on

void EnsureFolder(const std::wstring& folder) {
    if (PathIsDirectoryW(folder.c_str())) {
        return;
    }
    DeleteFileW(folder.c_str());
    SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
}

bool IsRenderDevice(const std::wstring& name) {
    return name == L"WinOpenGL.txv" || name == L"WinDirectX.txv";
}

void ClampUnsigned(int& value, unsigned limit) {
    if (static_cast<unsigned>(value) > limit) {
        value = 0;
    }
}

std::vector<std::wstring> PVKeyNames() {
    std::vector<std::wstring> names;
    for (const TPVKeyDef& def : kPVKeys) {
        names.emplace_back(def.key);
    }
    return names;
}

}  // namespace

CPVConfigMgr::CPVConfigMgr() : m_keyTable(PVKeyNames()) {
    for (const TPVKeyDef& def : kPVKeys) {
        void* member = def.member(*this);
        switch (def.kind) {
            case Kind::Int:
            case Kind::Bool:
                *static_cast<int*>(member) = def.initialInt;
                break;
            case Kind::Float:
                *static_cast<float*>(member) = def.initialFloat;
                break;
            case Kind::String:
                *static_cast<std::wstring*>(member) = def.initialText;
                break;
        }
    }
    openifinitialdir = GetDocumentsPath(nullptr);
    GetDefaultSettingData(m_settingData);
    // A manager that is never loaded writes only what its users change.
    m_keyTable.Remember(KeyTexts());
}

std::wstring CPVConfigMgr::GetFilePath() {
    return GetUserDataPath(L"qjConfig.ini");
}

int CPVConfigMgr::Load() {
    const std::vector<std::optional<std::wstring>> texts = m_keyTable.Read(GetFilePath(), ProductSection());
    for (std::size_t i = 0; i < std::size(kPVKeys); ++i) {
        const TPVKeyDef& def = kPVKeys[i];
        const std::optional<std::wstring>& text = texts[i];
        void* member = def.member(*this);
        switch (def.kind) {
            case Kind::Int:
                *static_cast<int*>(member) = text ? ParseIntText(*text) : def.absentInt;
                break;
            case Kind::Bool:
                *static_cast<int*>(member) = (text ? ParseIntText(*text) : def.absentInt) != 0 ? 1 : 0;
                break;
            case Kind::Float:
                *static_cast<float*>(member) = text ? ParseFloatText(*text, def.absentFloat) : def.absentFloat;
                break;
            case Kind::String:
                *static_cast<std::wstring*>(member) = text ? *text : std::wstring();
                break;
        }
    }
    if (!IsRenderDevice(m_settingData.odavdname)) {
        m_settingData.odavdname = L"WinOpenGL.txv";
    }
    ClampUnsigned(m_settingData.measurelineclrindex, 255);
    ClampUnsigned(m_settingData.measuretextclrindex, 255);
    if (m_settingData.backuppath.empty()) {
        m_settingData.backuppath = GetDefaultBackupFolder();
    }
    if (openifinitialdir.empty()) {
        openifinitialdir = GetDocumentsPath(nullptr);
    }
    ClampUnsigned(measureareamode, 2);
    ClampUnsigned(measureperimetermode, 2);
    // What was just read counts as written, corrections included: a load followed by a save writes
    // nothing, and a value in a form of its own (a hand-edited "1e2", a folder the load filled in)
    // stays in the file as it is until someone changes it.
    m_keyTable.Remember(KeyTexts());
    return 1;
}

std::vector<std::wstring> CPVConfigMgr::KeyTexts() {
    std::vector<std::wstring> texts;
    texts.reserve(std::size(kPVKeys));
    for (const TPVKeyDef& def : kPVKeys) {
        void* member = def.member(*this);
        switch (def.kind) {
            case Kind::Int:
                texts.push_back(std::to_wstring(*static_cast<int*>(member)));
                break;
            case Kind::Bool:
                texts.push_back(*static_cast<int*>(member) != 0 ? L"1" : L"0");
                break;
            case Kind::Float:
                texts.push_back(FormatFloatText(*static_cast<float*>(member)));
                break;
            case Kind::String:
                texts.push_back(*static_cast<std::wstring*>(member));
                break;
        }
    }
    return texts;
}

int CPVConfigMgr::Save() {
    m_keyTable.SaveChanged(GetFilePath(), ProductSection(), KeyTexts());
    return 1;
}

void CPVConfigMgr::GetDefaultSettingData(TPVSettingData& data) {
    data.isassoccadfile = 1;
    data.odavdname = L"WinOpenGL.txv";
    data.measurelineclr = 0x00FF00;
    data.measurelineclrindex = 3;
    data.measuretextclr = 0x00FF00;
    data.measuretextclrindex = 3;
    data.measureautosize = 1;
    data.measurearrowheadsize = 100.0f;
    data.measuretextsize = 100.0f;
    data.measureprecision = 2;
    data.measurescalenum = 1000;
    data.measurescaleden = 1000;
    data.isshowmeasureresultwnd = 1;
    data.issavemeasureent = 1;
    data.onlyviewportformodel = 1;
    data.isautobackup = 1;
    data.backuptinterval = 5;
    data.backupmaxcount = 20;
    data.backupmaxday = 7;
    data.backuppath = GetDefaultBackupFolder();
    data.saveversion = 0;
}

std::shared_ptr<TPVSettingData> CPVConfigMgr::GetSettingData() const {
    return std::make_shared<TPVSettingData>(m_settingData);
}

void CPVConfigMgr::SetSettingData(std::shared_ptr<TPVSettingData> data) {
    if (data) {
        m_settingData = *data;
    }
}

std::wstring CPVConfigMgr::GetDefaultBackupFolder() {
    std::wstring folder =
        CombinePath(np::KnownFolderPath(CSIDL_COMMON_DOCUMENTS), GetProductDef()->GetDataFolderName());
    EnsureFolder(folder);
    folder = CombinePath(folder, L"Backup");
    EnsureFolder(folder);
    return folder;
}
