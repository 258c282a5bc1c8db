#include "ui/core/XBrush.h"

#include <cwctype>

CXBrush::~CXBrush() {
    if (m_brush) {
        DeleteObject(m_brush);
    }
}

HRESULT CXBrush::QueryInterface(REFIID iid, void** object) {
    if (!object) {
        return E_FAIL;
    }
    if (iid == IID_CXBrush) {
        *object = static_cast<CXElement*>(this);
        AddRef();
        return S_OK;
    }
    return CXDraw::QueryInterface(iid, object);
}

void CXBrush::SetColor(COLORREF color) {
    if (color == m_color) {
        return;
    }
    m_color = color;
    if (m_brush) {
        DeleteObject(m_brush);
        m_brush = nullptr;
    }
}

HRESULT CXBrush::SetProperties(PropertyMap* map) {
    if (!map) {
        return E_FAIL;
    }
    if (auto* v = np::ui::FindProperty(*map, "Color")) {
        SetColor(np::ui::ParseColor(v->Text));
    }
    if (auto* v = np::ui::FindProperty(*map, "Size")) {
        int s[2];
        np::ui::ParseIntList(v->Text, s, 2);
        m_size = SIZE{m_scale->ScaleValue(s[0]), m_scale->ScaleValue(s[1])};
    }
    return CXElement::SetProperties(map);
}

HRESULT CXBrush::Draw(HDC dc, RECT rect) {
    if (!m_brush) {
        m_brush = CreateSolidBrush(m_color);
    }
    const int height = rect.bottom - rect.top;
    if (m_size.cy > 0 && m_size.cy < height) {
        rect.top += (height - m_size.cy) / 2;
        rect.bottom = rect.top + m_size.cy;
    }
    FillRect(dc, &rect, m_brush);
    return S_OK;
}

namespace {

void AppendUnits(wchar_t c, const TMarkupChar& style, std::vector<TMarkupChar>& out) {
    auto push = [&](char16_t unit) {
        TMarkupChar r = style;
        r.Char = unit;
        out.push_back(std::move(r));
    };
    const auto code = static_cast<std::uint32_t>(c);
    if (code > 0xFFFF && code <= 0x10FFFF) {
        const std::uint32_t v = code - 0x10000;
        push(static_cast<char16_t>(0xD800 + (v >> 10)));
        push(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
    } else {
        push(static_cast<char16_t>(code));
    }
}

// The text between the first two double quotes after the '=' of the first occurrence of key;
// false when the attribute or its quotes are missing.
bool QuotedValue(const std::wstring& segment, const wchar_t* key, std::wstring& value) {
    const size_t at = segment.find(key);
    if (at == std::wstring::npos) {
        return false;
    }
    const size_t eq = segment.find(L'=', at);
    const size_t open = eq == std::wstring::npos ? eq : segment.find(L'"', eq);
    const size_t close = open == std::wstring::npos ? open : segment.find(L'"', open + 1);
    if (close == std::wstring::npos) {
        return false;
    }
    value = segment.substr(open + 1, close - open - 1);
    return true;
}

// strtoul-style hexadecimal: white space, a sign, an optional 0x, digits up to the first other char.
DWORD ReadHex(const std::wstring& text) {
    size_t p = 0;
    while (p < text.size() && std::iswspace(static_cast<wint_t>(text[p]))) {
        ++p;
    }
    bool negative = false;
    if (p < text.size() && (text[p] == L'+' || text[p] == L'-')) {
        negative = text[p] == L'-';
        ++p;
    }
    if (p + 1 < text.size() && text[p] == L'0' && (text[p + 1] == L'x' || text[p + 1] == L'X') &&
        p + 2 < text.size() && std::iswxdigit(static_cast<wint_t>(text[p + 2]))) {
        p += 2;
    }
    std::uint32_t v = 0;
    for (; p < text.size() && std::iswxdigit(static_cast<wint_t>(text[p])); ++p) {
        const wchar_t c = text[p];
        const unsigned digit =
            c <= L'9' ? static_cast<unsigned>(c - L'0') : static_cast<unsigned>((c | 0x20) - L'a' + 10);
        v = v * 16 + digit;
    }
    return negative ? static_cast<DWORD>(0u - v) : v;
}

}  // namespace

namespace {

// "&lt;" and "&amp;" stand for themselves, so text put into markup by EscapeMarkupText shows as it was.
std::wstring DecodeMarkupEntities(const std::wstring& text) {
    std::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 4, L"&lt;") == 0) {
            out.push_back(L'<');
            i += 3;
        } else if (text.compare(i, 5, L"&amp;") == 0) {
            out.push_back(L'&');
            i += 4;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

}  // namespace

std::wstring EscapeMarkupText(const std::wstring& text) {
    std::wstring out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        if (c == L'&') {
            out += L"&amp;";
        } else if (c == L'<') {
            out += L"&lt;";
        } else {
            out.push_back(c);
        }
    }
    return out;
}

void AppendPlainText(const std::wstring& text, std::vector<TMarkupChar>& out) {
    const TMarkupChar plain;
    for (wchar_t c : DecodeMarkupEntities(text)) {
        AppendUnits(c, plain, out);
    }
}

void ParseMarkupFont(const std::wstring& segment, std::vector<TMarkupChar>& out) {
    TMarkupChar style;
    int passes = 1;
    if (segment.find(L"<b>") != std::wstring::npos || segment.find(L"<B>") != std::wstring::npos) {
        style.Bold = true;
        passes = 2;
    }
    // Attributes come from the opening tag only: text inside the element never makes a link.
    const size_t tagEnd = segment.find(L'>');
    const std::wstring tag = tagEnd == std::wstring::npos ? segment : segment.substr(0, tagEnd + 1);
    std::wstring value;
    if (QuotedValue(tag, L"href=", value)) {
        style.Href = value;
        style.Link = true;
    }
    if (QuotedValue(tag, L"color=", value)) {
        style.Color = ReadHex(value.empty() ? value : value.substr(1));
        style.HasColor = TRUE;
    }
    std::wstring text = segment;
    for (int i = 0; i < passes; ++i) {
        if (!text.empty()) {
            const size_t gt = text.find(L'>');
            if (gt != std::wstring::npos) {
                text.erase(0, gt + 1);
            }
        }
        const size_t lt = text.rfind(L'<');
        if (lt != std::wstring::npos) {
            text.erase(lt);
        }
    }
    for (wchar_t c : DecodeMarkupEntities(text)) {
        AppendUnits(c, style, out);
    }
}

void ParseMarkupText(const std::wstring& input, std::vector<TMarkupChar>& out) {
    // A loop in place of the recursion over the rest: long texts cannot exhaust the stack.
    std::wstring text = input;
    for (;;) {
        const size_t open = text.find(L"<font");
        if (open == std::wstring::npos) {
            AppendPlainText(text, out);
            return;
        }
        AppendPlainText(text.substr(0, open), out);
        const size_t close = text.find(L"</font>", open);
        if (close == std::wstring::npos) {
            // An unclosed segment runs to the end of the text.
            ParseMarkupFont(text.substr(open), out);
            return;
        }
        const size_t end = close + 7;
        ParseMarkupFont(text.substr(open, end - open), out);
        text.erase(0, end);
    }
}
