#include "view/StyleFontCheck.h"

#include <set>

#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbTextStyleTableRecord.h"
#include "kithost/CadFontMge.h"
#include "kithost/KitDebugLog.h"

namespace {

struct TBigFontRow {
    const wchar_t* base;
    const wchar_t* stem;
};

// Big-font entries that name an ordinary single-byte SHX font: drawings made with them show boxes in
// place of Chinese text unless the big font that was meant is used.
constexpr TBigFontRow kBigFontRows[] = {
    {L"TSSDENG", L"tssdchn"},      {L"TSSDENG2", L"tssdchn"}, {L"DOVOVIVOUNI", L"allinonebig"},
    {L"SIMPLEX", L"allinonebig"},  {L"TXT", L"allinonebig"},  {L"TXT1", L"allinonebig"},
    {L"SIMPLEX8", L"allinonebig"},
};

std::wstring FileNameOf(const std::wstring& path) {
    size_t cut = path.rfind(L'\\');
    if (cut == std::wstring::npos) {
        cut = path.rfind(L'/');
    }
    return cut == std::wstring::npos ? path : path.substr(cut + 1);
}

std::wstring UpperAscii(std::wstring text) {
    for (wchar_t& c : text) {
        if (c >= L'a' && c <= L'z') {
            c = static_cast<wchar_t>(c - L'a' + L'A');
        }
    }
    return text;
}

void CheckName(CCadFontMge& fonts, const std::wstring& name, std::set<std::wstring>& fetchSet) {
    const size_t dot = name.rfind(L'.');
    const std::wstring extension = dot == std::wstring::npos ? std::wstring() : name.substr(dot + 1);
    std::wstring found;
    int result = 0;
    if (!extension.empty()) {
        const int kind = CCadFontMge::IsTrueTypeExtension(extension) ? 1 : 0;
        result = fonts.CheckFontSource(name, kind, found);
        if (result == 0) {
            fetchSet.insert(found);
        }
    } else {
        const int trueType = fonts.CheckFontSource(name, 1, found);
        if (trueType > 0) {
            return;
        }
        if (trueType == 0) {
            fetchSet.insert(found);
        }
        result = fonts.CheckFontSource(name, 0, found);
        if (result == 0) {
            fetchSet.insert(found);
        }
    }
    if (result < 0) {
        LogDebug(L"Miss font:%s", name.c_str());
    }
}

}  // namespace

std::wstring ReplacementBigFont(const std::wstring& bigFont) {
    const std::wstring file = FileNameOf(bigFont);
    const size_t dot = file.rfind(L'.');
    const std::wstring base = UpperAscii(dot == std::wstring::npos ? file : file.substr(0, dot));
    for (const TBigFontRow& row : kBigFontRows) {
        if (base == row.base) {
            return std::wstring(row.stem) + (dot == std::wstring::npos ? std::wstring() : file.substr(dot));
        }
    }
    return {};
}

void CheckStyleFonts(OdDbDatabase* db, std::vector<std::wstring>& fetch) {
    if (!db) {
        return;
    }
    OdDbSymbolTablePtr table = OdDbSymbolTable::cast(db->getTextStyleTableId().safeOpenObject().get());
    if (!table) {
        return;
    }
    CCadFontMge& fonts = CCadFontMge::GetInstance();
    std::set<std::wstring> fetchSet;
    for (OdDbSymbolTableIteratorPtr it = table->newIterator(); !it->done(); it->step()) {
        OdSmartPtr<OdDbTextStyleTableRecord> style =
            OdDbTextStyleTableRecord::cast(it->getRecord(OdDb::kForWrite).get());
        if (!style) {
            continue;
        }
        std::vector<std::wstring> names;
        const std::wstring file = style->fileName().c_str();
        if (!file.empty()) {
            names.push_back(file);
        }
        std::wstring big = style->bigFontFileName().c_str();
        if (!big.empty()) {
            const std::wstring replacement = ReplacementBigFont(big);
            if (!replacement.empty()) {
                const std::wstring file = FileNameOf(big);
                const size_t dot = file.rfind(L'.');
                const std::wstring base = UpperAscii(dot == std::wstring::npos ? file : file.substr(0, dot));
                style->setBigFontFileName(OdString(replacement.c_str()));
                LogDebug(L"Replace error big font:[%s]->[%s]", base.c_str(), replacement.c_str());
                big = replacement;
            }
            names.push_back(big);
        }
        if (names.empty()) {
            OdString typeface;
            bool bold = false, italic = false;
            int charset = 0, pitch = 0;
            style->font(typeface, bold, italic, charset, pitch);
            if (!typeface.isEmpty()) {
                names.push_back(typeface.c_str());
            }
        }
        for (const std::wstring& name : names) {
            CheckName(fonts, name, fetchSet);
        }
    }
    fetch.insert(fetch.end(), fetchSet.begin(), fetchSet.end());
}
