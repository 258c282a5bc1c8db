#include "app/ConverterConfigMgrs.h"

#include <cwctype>

#include "app/PathHelpers.h"
#include "app/StringHelpers.h"

namespace {

struct TPCKeyDef {
    const wchar_t* key;
    std::wstring CPCConfigMgr::*member;
};

const TPCKeyDef kPCKeys[] = {
    {L"topdfdstpath", &CPCConfigMgr::topdfdstpath},
    {L"toimgdstpath", &CPCConfigMgr::toimgdstpath},
    {L"frompdfdstpath", &CPCConfigMgr::frompdfdstpath},
    {L"cvtversiondstpath", &CPCConfigMgr::cvtversiondstpath},
    {L"cvtfmtdstpath", &CPCConfigMgr::cvtfmtdstpath},
    {L"fromdxfdstpath", &CPCConfigMgr::fromdxfdstpath},
    {L"tot3dstpath", &CPCConfigMgr::tot3dstpath},
};

struct TPCPKeyDef {
    const wchar_t* key;
    int CPCPConfigMgr::*member;
    int absent;
    bool isBool;
};

const TPCPKeyDef kPCPKeys[] = {
    {L"maxmainwnd", &CPCPConfigMgr::maxmainwnd, 1, true},
    {L"mainwndwidth", &CPCPConfigMgr::mainwndwidth, 0, false},
    {L"mainwndheight", &CPCPConfigMgr::mainwndheight, 0, false},
    {L"cad1color", &CPCPConfigMgr::cad1color, -1, false},
    {L"cad2color", &CPCPConfigMgr::cad2color, -1, false},
    {L"samecolor", &CPCPConfigMgr::samecolor, -1, false},
};

const wchar_t kAppSection[] = L"app";
const wchar_t kAppListKey[] = L"applist";
const wchar_t kRuleSection[] = L"rule";
const wchar_t kOptRecSection[] = L"optrec";

std::wstring UpperId(std::wstring id) {
    for (wchar_t& c : id) {
        c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    }
    return id;
}

}  // namespace

namespace {

template <class Def, std::size_t N>
std::vector<std::wstring> KeyNames(const Def (&defs)[N]) {
    std::vector<std::wstring> names;
    for (const Def& def : defs) {
        names.emplace_back(def.key);
    }
    return names;
}

}  // namespace

CPCConfigMgr::CPCConfigMgr() : m_keyTable(KeyNames(kPCKeys)) {
    m_keyTable.Remember(KeyTexts());
}

std::wstring CPCConfigMgr::GetFilePath() {
    return GetUserDataPath(L"pccConfig.ini");
}

std::vector<std::wstring> CPCConfigMgr::KeyTexts() const {
    std::vector<std::wstring> texts;
    for (const TPCKeyDef& def : kPCKeys) {
        texts.push_back(this->*def.member);
    }
    return texts;
}

int CPCConfigMgr::Load() {
    const auto texts = m_keyTable.Read(GetFilePath(), ProductSection());
    for (std::size_t i = 0; i < std::size(kPCKeys); ++i) {
        this->*kPCKeys[i].member = texts[i].value_or(std::wstring());
    }
    m_keyTable.Remember(KeyTexts());
    return 1;
}

int CPCConfigMgr::Save() {
    m_keyTable.SaveChanged(GetFilePath(), ProductSection(), KeyTexts());
    return 1;
}

CPCPConfigMgr::CPCPConfigMgr() : m_keyTable(KeyNames(kPCPKeys)) {
    m_keyTable.Remember(KeyTexts());
}

std::wstring CPCPConfigMgr::GetFilePath() {
    return GetUserDataPath(L"pcpConfig.ini");
}

std::vector<std::wstring> CPCPConfigMgr::KeyTexts() const {
    std::vector<std::wstring> texts;
    for (const TPCPKeyDef& def : kPCPKeys) {
        const int value = this->*def.member;
        texts.push_back(std::to_wstring(def.isBool ? (value != 0 ? 1 : 0) : value));
    }
    return texts;
}

int CPCPConfigMgr::Load() {
    const auto texts = m_keyTable.Read(GetFilePath(), ProductSection());
    for (std::size_t i = 0; i < std::size(kPCPKeys); ++i) {
        const TPCPKeyDef& def = kPCPKeys[i];
        const int value = texts[i] ? ParseIntText(*texts[i]) : def.absent;
        this->*def.member = def.isBool ? (value != 0 ? 1 : 0) : value;
    }
    m_keyTable.Remember(KeyTexts());
    return 1;
}

int CPCPConfigMgr::Save() {
    m_keyTable.SaveChanged(GetFilePath(), ProductSection(), KeyTexts());
    return 1;
}

std::wstring CFileAssocAppCfgMgr::GetFilePath() {
    return GetUserDataPath(L"faaCfg.ini");
}

void CFileAssocAppCfgMgr::GetAppList(std::vector<std::wstring>& apps) const {
    // Read whole: the guard may record more ids than a 259-character read holds, and a cut list
    // would be written back shortened by the next SetAppRule.
    const std::wstring text = ReadSectionLongString(GetFilePath(), kAppSection, kAppListKey);
    if (text.empty()) {
        return;
    }
    apps.clear();
    SplitByText(text, L";", apps);
}

int CFileAssocAppCfgMgr::GetAppRule(const std::wstring& appId) const {
    const int rule = ReadSectionInt(GetFilePath(), kRuleSection, UpperId(appId), 1111);
    return rule == 0 || rule == 1 ? rule : -1;
}

void CFileAssocAppCfgMgr::SetAppRule(const std::wstring& appId, bool blocked) const {
    const std::wstring id = UpperId(appId);
    const std::wstring path = GetFilePath();
    std::vector<std::wstring> apps;
    GetAppList(apps);
    bool listed = false;
    for (const std::wstring& app : apps) {
        listed = listed || app == id;
    }
    if (!listed) {
        apps.push_back(id);
        std::wstring text;
        for (const std::wstring& app : apps) {
            text += app + L";";
        }
        while (!text.empty() && text.back() == L';') {
            text.pop_back();
        }
        WriteSectionString(path, kAppSection, kAppListKey, text);
    }
    WriteSectionInt(path, kRuleSection, id, blocked ? 1 : 0);
}

std::wstring CFileAssocAppCfgMgr::GetAppOptRecord(const std::wstring& appId) const {
    return ReadSectionString(GetFilePath(), kOptRecSection, UpperId(appId));
}
