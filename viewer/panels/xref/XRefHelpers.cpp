#include "viewer/panels/xref/XRefHelpers.h"

#include <algorithm>
#include <cstdlib>
#include <cwctype>
#include <vector>

#include "app/PathHelpers.h"
#include "app/StringHelpers.h"
#include "platform/core/CString.h"

namespace {

struct TUnit {
    const wchar_t* name;
    double factor;
};

// Codes 1 to 24 of a drawing's insertion units.
const TUnit kUnits[] = {
    {L"英寸", 25.4},          {L"英尺", 304.8},        {L"英里", 1609344},        {L"毫米", 1},
    {L"厘米", 10},            {L"米", 1000},           {L"千米", 1000000},        {L"微英寸", 2.54e-5},
    {L"密耳", 0.0254},        {L"码", 914.4},          {L"埃", 1e-7},             {L"纳米", 1e-6},
    {L"微米", 0.001},         {L"分米", 100},          {L"十米", 10000},          {L"百米", 100000},
    {L"百万公里", 1e12},      {L"天文单位", 1.5e14},   {L"光年", 9.46e18},        {L"秒差距", 3.08567758128e19},
    {L"美制测量英尺", 304.8}, {L"美制测量英寸", 25.4}, {L"美制测量码", 914.4},    {L"美制测量英里", 1609344},
};

bool IsSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

// Root (drive "c:", "/" or "\\") and the folder names of an absolute path; false for a relative one.
bool Split(const std::wstring& path, std::wstring& root, std::vector<std::wstring>& parts) {
    std::size_t at = 0;
    if (path.size() >= 2 && path[1] == L':') {
        root = std::wstring(1, wchar_t(std::towlower(path[0]))) + L":";
        at = 2;
    } else if (!path.empty() && IsSeparator(path[0])) {
        root = L"/";
    } else {
        return false;
    }
    std::wstring part;
    for (; at <= path.size(); ++at) {
        if (at == path.size() || IsSeparator(path[at])) {
            if (part == L"..") {
                if (!parts.empty()) {
                    parts.pop_back();
                }
            } else if (!part.empty() && part != L".") {
                parts.push_back(part);
            }
            part.clear();
        } else {
            part += path[at];
        }
    }
    return true;
}

bool SameName(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::towlower(a[i]) != std::towlower(b[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::wstring XRefNameFromPath(const std::wstring& path) {
    std::size_t cut = path.rfind(L'\\');
    if (cut == std::wstring::npos) {
        cut = path.rfind(L'/');
    }
    std::wstring name = cut == std::wstring::npos ? path : path.substr(cut + 1);
    if (const std::size_t dot = name.rfind(L'.'); dot != std::wstring::npos) {
        name.erase(dot);
    }
    static const std::wstring kRemoved = L"<>/\\\":;?,*|=` ";
    std::wstring kept;
    for (wchar_t c : name) {
        if (kRemoved.find(c) == std::wstring::npos) {
            kept += c;
        }
    }
    return kept;
}

const wchar_t* XRefUnitName(int code) {
    return code >= 1 && code <= 24 ? kUnits[code - 1].name : L"无单位";
}

double XRefUnitFactor(int code) {
    return code >= 1 && code <= 24 ? kUnits[code - 1].factor : 1.0;
}

bool IsRelativeXRefPath(const std::wstring& path) {
    if (path.empty() || IsSeparator(path[0])) {
        return false;
    }
    return !(path.size() >= 2 && path[1] == L':');
}

std::wstring RelativeXRefPath(const std::wstring& folder, const std::wstring& file) {
    std::wstring fromRoot, toRoot;
    std::vector<std::wstring> from, to;
    if (folder.empty() || !Split(folder, fromRoot, from) || !Split(file, toRoot, to) || fromRoot != toRoot ||
        to.empty()) {
        return std::wstring();
    }
    std::size_t common = 0;
    while (common < from.size() && common + 1 < to.size() && SameName(from[common], to[common])) {
        ++common;
    }
    std::wstring out;
    if (common == from.size()) {
        out = L".\\";
    } else {
        for (std::size_t i = common; i < from.size(); ++i) {
            out += L"..\\";
        }
    }
    for (std::size_t i = common; i < to.size(); ++i) {
        out += to[i];
        if (i + 1 < to.size()) {
            out += L'\\';
        }
    }
    return out;
}

std::wstring StoredXRefPath(const std::wstring& hostFilePath, const std::wstring& file, bool relative) {
    if (!relative || hostFilePath.empty()) {
        return file;
    }
    const std::wstring made = RelativeXRefPath(GetDirectoryFromPath(hostFilePath, true), file);
    return made.empty() ? file : made;
}

std::wstring XRefCandidateFile(const std::wstring& hostFilePath, const std::wstring& savedPath) {
    if (!IsRelativeXRefPath(savedPath)) {
        return savedPath;
    }
    if (hostFilePath.empty()) {
        return std::wstring();
    }
    return NormalizeLongPath(GetDirectoryFromPath(hostFilePath, true) + savedPath);
}

const wchar_t* XRefStatusWord(int status) {
    switch (status) {
        case 1:
            return L"已加载";
        case 2:
            return L"已卸载";
        case 3:
            return L"未引用";
        case 5:
            return L"未加载";
        default:
            return L"未找到";
    }
}

const wchar_t* XRefStatusBadge(int status) {
    return status == 1 ? L"\\msgbox\\badge_success.png" : L"\\msgbox\\badge_warning.png";
}

std::wstring XRefSizeText(std::uint64_t bytes) {
    return bytes == 0 ? std::wstring() : FormatFileSize(bytes);
}

int XRefRowsInView(int viewHeight, int rowHeight) {
    if (rowHeight <= 0) {
        return 1;
    }
    viewHeight = std::max(0, viewHeight);
    return (viewHeight % rowHeight == 0 ? viewHeight / rowHeight + 1 : viewHeight / rowHeight + 2);
}

void XRefFirstRow(int n, int d, int rowHeight, int scrollTop, int& first, int& top) {
    rowHeight = std::max(1, rowHeight);
    const int line = std::abs(scrollTop) / rowHeight;
    first = line;
    top = line * rowHeight;
    if (first >= n) {
        first = n - d;
        if (first < 0) {
            first = 0;
            top = 0;
        } else {
            top = first * rowHeight;
        }
    }
}

std::wstring BindAllDefaultName(const std::wstring& drawingPath, const std::tm& localDate) {
    std::size_t cut = drawingPath.rfind(L'\\');
    if (cut == std::wstring::npos) {
        cut = drawingPath.rfind(L'/');
    }
    std::wstring name = cut == std::wstring::npos ? drawingPath : drawingPath.substr(cut + 1);
    if (const std::size_t dot = name.rfind(L'.'); dot != std::wstring::npos) {
        name.erase(dot);
    }
    CStringW date;
    date.Format(L"_%04d-%02d-%02d", localDate.tm_year + 1900, localDate.tm_mon + 1, localDate.tm_mday);
    return name + date.GetString();
}
