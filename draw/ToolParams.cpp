#include "draw/ToolParams.h"

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <map>

#include "kit/ge/GeContext.h"
#include "platform/core/StringFormat.h"

namespace {

bool DiffersFromOne(double factor) {
    return std::fabs(factor - 1.0) > OdGeContext::gTol.equalPoint();
}

// The colour code a run writes in front of its first character; empty for colours without one.
std::wstring RunColorCode(const OdCmColor& color) {
    if (color.isByLayer() || color.isByBlock() || color.isNone()) {
        return {};
    }
    if (color.isByACI()) {
        return np::FormatWide(L"\\C%d;", int(color.colorIndex()));
    }
    if (color.isByColor()) {
        const int value = int(color.red()) + int(color.green()) * 256 + int(color.blue()) * 65536;
        return np::FormatWide(L"\\c%d;", value);
    }
    return {};
}

// One typed character as MText contents: the characters the format reads as codes are escaped.
void AppendEscaped(std::wstring& out, const std::wstring& text, size_t at) {
    const wchar_t c = text[at];
    if ((c == L'\\' && !IsMTextSymbolCode(text, at)) || c == L'{' || c == L'}') {
        out += L'\\';
    }
    out += c;
}

}  // namespace

bool IsMTextSymbolCode(const std::wstring& text, size_t at) {
    if (text.compare(at, 3, L"\\U+") != 0 || at + 7 > text.size()) {
        return false;
    }
    return std::all_of(text.begin() + std::ptrdiff_t(at + 3), text.begin() + std::ptrdiff_t(at + 7),
                       [](wchar_t c) { return std::iswxdigit(c) != 0; });
}

CDEMulLineTextData& CDEMulLineTextData::Assign(const CDEMulLineTextData& source) {
    m_fontName = source.m_fontName;
    m_bold = source.m_bold;
    m_italic = source.m_italic;
    m_color = source.m_color;
    m_height = source.m_height;
    m_autoHeight = source.m_autoHeight;
    m_alignment = source.m_alignment;
    m_lineSpacing = source.m_lineSpacing;
    m_widthFactor = source.m_widthFactor;
    m_text = source.m_text;
    m_colorRuns.clear();
    for (const auto& run : source.m_colorRuns) {
        if (run) {
            m_colorRuns.push_back(std::make_shared<TSubColorInfo>(*run));
        }
    }
    return *this;
}

std::wstring CDEMulLineTextData::BuildMTextContents() const {
    if (m_text.empty()) {
        return {};
    }
    std::map<int, std::wstring> codes;
    for (const auto& run : m_colorRuns) {
        if (!run) {
            continue;
        }
        std::wstring code = RunColorCode(run->color);
        if (!code.empty()) {
            codes[run->position] = std::move(code);  // a later run at one position wins
        }
    }
    std::wstring result;
    for (size_t i = 0; i < m_text.size(); ++i) {
        const auto it = codes.find(int(i));
        if (it != codes.end()) {
            result += it->second;
        }
        // A line break typed as CR LF is one paragraph break of the MText.
        if (m_text[i] == L'\r' && i + 1 < m_text.size() && m_text[i + 1] == L'\n') {
            continue;
        }
        if (m_text[i] == L'\n' || m_text[i] == L'\r') {
            result += L"\\P";
            continue;
        }
        AppendEscaped(result, m_text, i);
    }
    if (DiffersFromOne(m_widthFactor)) {
        result = GetWidthFactorCode() + result;
    }
    return result;
}

std::wstring CDEMulLineTextData::GetWidthFactorCode() const {
    return DiffersFromOne(m_widthFactor) ? np::FormatWide(L"\\W%.4f;", m_widthFactor) : std::wstring();
}

void CDELTLeaderDimensionData::SplitTextLines(std::vector<std::wstring>& lines) const {
    size_t start = 0;
    size_t added = 0;
    if (!m_text.empty()) {
        while (true) {
            const size_t at = m_text.find(L"\r\n", start);
            if (at == std::wstring::npos) {
                lines.push_back(m_text.substr(start));
                ++added;
                break;
            }
            lines.push_back(m_text.substr(start, at - start));
            ++added;
            start = at + 2;
        }
    }
    if (added == 0) {
        lines.emplace_back();
    }
}

OdCmColor CDELineBaseParam::GetColor(int) {
    return m_color;
}

std::shared_ptr<OdCmColor> CDELineBaseParam::GetFillColor(int) {
    return m_fillColor;
}

OdDbObjectId CDELineBaseParam::GetLinetype(int) {
    return m_linetype;
}

int CDELineBaseParam::GetLineWeight(int) {
    return m_lineWeight;
}

double CDELineBaseParam::GetLinetypeScale(int) {
    return m_linetypeScale;
}

void CDELineBaseParam::SetFillColor(std::shared_ptr<OdCmColor> color) {
    m_fillColor = color ? std::make_shared<OdCmColor>(*color) : nullptr;
}
