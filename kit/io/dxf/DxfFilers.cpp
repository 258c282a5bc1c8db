#include "kit/io/dxf/DxfFilers.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "kit/db/DbDatabase.h"
#include "kit/db/ResBufItems.h"
#include "platform/core/Utf8.h"

namespace dxf {

bool DxfParseHandle(std::string_view hex, std::uint64_t& value) {
    while (!hex.empty() && hex.front() == ' ') {
        hex.remove_prefix(1);
    }
    while (!hex.empty() && hex.back() == ' ') {
        hex.remove_suffix(1);
    }
    if (hex.empty() || hex.size() > 16) {
        return false;
    }
    // Every object names its own handle and its owner's: a table instead of a branch per digit, and
    // one test of them all at the end.
    std::uint64_t v = 0;
    int bad = 0;
    for (char c : hex) {
        const int d = kDxfHexDigits[static_cast<unsigned char>(c)];
        bad |= d;
        v = (v << 4) | static_cast<std::uint64_t>(d & 0xF);
    }
    if (bad < 0) {
        return false;
    }
    value = v;
    return true;
}

std::string DxfHandleText(std::uint64_t value) {
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, 16);
    std::string s(buf, end);
    for (char& c : s) {
        if (c >= 'a' && c <= 'f') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return s;
}

void CDxfInFiler::Reset(std::span<const TDxfGroupView> groups) {
    m_groups = groups;
    m_end = groups.size();
    m_pos = 0;
    m_cur = SIZE_MAX;
}

int CDxfInFiler::nextItem() {
    if (m_pos >= m_end) {
        m_cur = m_end;
        return 0;  // the next object starts here
    }
    m_cur = m_pos++;
    return m_groups[m_cur].code;
}

void CDxfInFiler::pushBackItem() {
    if (m_cur < m_end && m_pos == m_cur + 1) {
        m_pos = m_cur;
    }
}

bool CDxfInFiler::peekReals(TRealItem* out, std::size_t max, std::size_t& count) {
    count = 0;
    for (std::size_t i = m_pos; i < m_end && count < max && m_groups[i].type == EDxfValueType::kDouble; ++i) {
        out[count++] = TRealItem{m_groups[i].code, m_groups[i].real};
    }
    return true;
}

void CDxfInFiler::skipItems(std::size_t count) {
    if (count == 0 || m_pos >= m_end) {
        return;
    }
    m_pos = std::min(m_pos + count, m_end);
    m_cur = m_pos - 1;
}

bool CDxfInFiler::atEndOfObject() {
    return m_pos >= m_end;
}

OdDbObjectId CDxfInFiler::rdSymbolId(OdDbField::Table table, OdString& name) {
    const TDxfGroupView* g = Current();
    // Only tables whose records a read does not rename or erase; a name not found is asked again.
    const bool remembered = table == OdDbField::kLayerTable || table == OdDbField::kLinetypeTable ||
                            table == OdDbField::kTextStyleTable || table == OdDbField::kDimStyleTable;
    if (!g || g->type != EDxfValueType::kString || !m_db || !remembered) {
        return OdDbDxfFiler::rdSymbolId(table, name);
    }
    for (const TSymbol& s : m_symbols) {
        if (s.table == table && s.name == g->text) {
            return s.id;
        }
    }
    const OdDbObjectId id = OdDbDxfFiler::rdSymbolId(table, name);
    if (!id.isNull()) {
        TSymbol& s = m_symbols[m_nextSymbol++ % m_symbols.size()];
        s.table = table;
        s.name.assign(g->text);
        s.id = id;
    }
    return id;
}

OdString CDxfInFiler::rdString() {
    const TDxfGroupView* g = Current();
    if (!g) {
        return OdString();
    }
    switch (g->type) {
        case EDxfValueType::kString:
        case EDxfValueType::kHandle:
            return OdString::fromUtf8(g->text);
        case EDxfValueType::kDouble:
            return OdString::fromUtf8(CDxfGroupWriter::FormatDouble(g->real, 16));
        case EDxfValueType::kBinary:
            return OdString();
        default:
            return OdString::fromUtf8(std::to_string(g->integer));
    }
}

namespace {

// Widens `n` bytes of ASCII into `out`; false, with `out` part written, when a byte is not ASCII.
bool WidenAscii(const unsigned char* bytes, std::size_t n, wchar_t* out) {
    std::size_t i = 0;
#if defined(__SSE2__)
    static_assert(sizeof(wchar_t) == 4);
    // Sixteen bytes at a time: XRecords and kept groups carry long texts.
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        if (_mm_movemask_epi8(b) != 0) {
            return false;
        }
        const __m128i lo = _mm_unpacklo_epi8(b, zero);
        const __m128i hi = _mm_unpackhi_epi8(b, zero);
        auto* to = reinterpret_cast<__m128i*>(out + i);
        _mm_storeu_si128(to, _mm_unpacklo_epi16(lo, zero));
        _mm_storeu_si128(to + 1, _mm_unpackhi_epi16(lo, zero));
        _mm_storeu_si128(to + 2, _mm_unpacklo_epi16(hi, zero));
        _mm_storeu_si128(to + 3, _mm_unpackhi_epi16(hi, zero));
    }
#endif
    unsigned char high = 0;
    for (; i < n; ++i) {
        out[i] = static_cast<wchar_t>(bytes[i]);
        high |= bytes[i];
    }
    return high < 0x80;
}

}  // namespace

void CDxfInFiler::rdStringAppend(std::wstring& to) {
    const TDxfGroupView* g = Current();
    if (g && g->IsText()) {
        // ASCII widens in place at the end (an append of the bytes as a range built a string of its
        // own first); anything else goes through the decoder, as OdString::fromUtf8 does.
        const auto* bytes = reinterpret_cast<const unsigned char*>(g->text.data());
        const std::size_t at = to.size();
        const std::size_t n = g->text.size();
        to.resize(at + n);
        if (!WidenAscii(bytes, n, to.data() + at)) {
            to.resize(at);
            np::AppendWideFromUtf8(to, g->text);
        }
        return;
    }
    to += rdString().str();
}

bool CDxfInFiler::rdBool() {
    return rdInt64() != 0;
}

std::int32_t CDxfInFiler::rdInt32() {
    return static_cast<std::int32_t>(rdInt64());
}

std::int64_t CDxfInFiler::rdInt64() {
    const TDxfGroupView* g = Current();
    if (!g) {
        return 0;
    }
    if (g->IsInteger()) {
        return g->integer;
    }
    if (g->type == EDxfValueType::kDouble) {
        return std::isfinite(g->real) && std::fabs(g->real) < 9e18 ? static_cast<std::int64_t>(g->real) : 0;
    }
    std::int64_t v = 0;
    std::from_chars(g->text.data(), g->text.data() + g->text.size(), v);
    return v;
}

double CDxfInFiler::rdDouble() {
    const TDxfGroupView* g = Current();
    if (!g) {
        return 0.0;
    }
    if (g->type == EDxfValueType::kDouble) {
        return g->real;
    }
    if (g->IsInteger()) {
        return static_cast<double>(g->integer);
    }
    double v = 0.0;
    std::from_chars(g->text.data(), g->text.data() + g->text.size(), v);
    return std::isfinite(v) ? v : 0.0;
}

OdDbHandle CDxfInFiler::rdHandle() {
    const TDxfGroupView* g = Current();
    std::uint64_t v = 0;
    if (g && g->IsText() && DxfParseHandle(g->text, v)) {
        return OdDbHandle(v);
    }
    return OdDbHandle();
}

OdBinaryData CDxfInFiler::rdBinaryChunk() {
    OdBinaryData data;
    const TDxfGroupView* g = Current();
    if (g && g->type == EDxfValueType::kBinary) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(g->text.data());
        data.assign(bytes, bytes + g->text.size());
    }
    return data;
}

namespace {

// What OdResBufItems::readDxfItem makes of a group by its code.
enum class EItemKind : std::uint8_t { kDouble, kInteger, kBinary, kId, kText };

EItemKind ItemKindOf(int code) {
    switch (OdDxfCode::_getType(code)) {
        case OdDxfCode::Double:
        case OdDxfCode::Angle:
        case OdDxfCode::Point:
            return EItemKind::kDouble;
        case OdDxfCode::Bool:
        case OdDxfCode::Integer8:
        case OdDxfCode::Integer16:
        case OdDxfCode::Integer32:
        case OdDxfCode::Integer64:
            return EItemKind::kInteger;
        case OdDxfCode::BinaryChunk:
            return EItemKind::kBinary;
        case OdDxfCode::SoftPointerId:
        case OdDxfCode::HardPointerId:
        case OdDxfCode::SoftOwnershipId:
        case OdDxfCode::HardOwnershipId:
            return EItemKind::kId;
        default:
            return EItemKind::kText;
    }
}

// The same for every code a group may have, worked out once: a long run asks for each of its groups.
using TItemKinds = std::array<EItemKind, kDxfLastCode + 1>;
const TItemKinds& ItemKindsOfCodes() {
    static const TItemKinds kKinds = [] {
        TItemKinds kinds{};
        for (int c = 0; c <= kDxfLastCode; ++c) {
            kinds[static_cast<std::size_t>(c)] = ItemKindOf(c);
        }
        return kinds;
    }();
    return kKinds;
}

EItemKind ItemKindOfGroup(const TItemKinds& kinds, int code) {
    return code >= 0 && code <= kDxfLastCode ? kinds[static_cast<std::size_t>(code)] : ItemKindOf(code);
}

}  // namespace

bool CDxfInFiler::rdItemsRun(OdResBufItems& items, int code, const TCodeSet& stops) {
    if (m_cur >= m_end || m_groups[m_cur].code != code) {
        return false;
    }
    // The run's length and the most room its texts and bytes take (UTF-8 widens to no more characters
    // than it has bytes), then the items read as readDxfItem reads each, without a call per item.
    const std::size_t first = m_cur;
    std::size_t last = first + 1;
    // Summed in two locals, not an array indexed by the type: that went through memory, one group
    // waiting for the one before.
    std::size_t textRoom = 0;
    std::size_t byteRoom = 0;
    auto addRoom = [&textRoom, &byteRoom](const TDxfGroupView& g) {
        const bool binary = g.type == EDxfValueType::kBinary;
        textRoom += binary ? 0 : g.text.size();
        byteRoom += binary ? g.text.size() : 0;
    };
    addRoom(m_groups[first]);
    for (; last < m_end; ++last) {
        const TDxfGroupView& g = m_groups[last];
        if (g.code <= 0 || (g.code < int(stops.size()) && stops[std::size_t(g.code)])) {
            break;
        }
        addRoom(g);
    }
    items.reserveMore(last - first, textRoom, byteRoom);
    // The texts are written in place into room made once for the run (not a resize, and its fill, per
    // text), cut to what they took at the end; and each item is added as it is read.
    std::wstring& texts = items.texts;
    std::size_t textEnd = texts.size();
    texts.resize(textEnd + textRoom);
    auto appendText = [&texts, &textEnd](std::wstring_view text) {
        if (textEnd + text.size() > texts.size()) {
            texts.resize(textEnd + text.size());
        }
        std::copy(text.begin(), text.end(), texts.begin() + static_cast<std::ptrdiff_t>(textEnd));
        textEnd += text.size();
    };
    const TItemKinds& kinds = ItemKindsOfCodes();
    for (m_cur = first; m_cur < last; ++m_cur) {
        const TDxfGroupView& g = m_groups[m_cur];
        // Made in place (zeroed whole, as the items were): one built aside and copied in is read back
        // before its stores have landed.
        OdResBufItems::TItem& out = items.items.emplace_back();
        out.code = g.code;
        switch (ItemKindOfGroup(kinds, g.code)) {
            case EItemKind::kDouble:
                out.kind = OdResBuf::kDoubleValue;
                out.real = g.type == EDxfValueType::kDouble ? g.real : CDxfInFiler::rdDouble();
                break;
            case EItemKind::kInteger:
                out.kind = OdResBuf::kInt64Value;
                out.integer = g.IsInteger() ? g.integer : CDxfInFiler::rdInt64();
                break;
            case EItemKind::kBinary: {
                const std::size_t n = g.type == EDxfValueType::kBinary ? g.text.size() : 0;
                out.kind = OdResBuf::kBinaryValue;
                out.run = {items.bytes.size(), n};
                // As bytes, not chars: a copy between the two types went byte by byte.
                const auto* from = reinterpret_cast<const unsigned char*>(g.text.data());
                items.bytes.insert(items.bytes.end(), from, from + n);
                break;
            }
            case EItemKind::kId: {
                const OdDbHandle h = CDxfInFiler::rdHandle();
                out.kind = OdResBuf::kObjectIdValue;
                out.id = h.isNull() || !m_db ? nullptr : m_db->getOdDbObjectId(h, true).stub();
                break;
            }
            case EItemKind::kText: {
                // As rdStringAppend reads it: ASCII widened where it goes, anything else decoded.
                const std::size_t at = textEnd;
                const auto* bytes = reinterpret_cast<const unsigned char*>(g.text.data());
                if (!g.IsText()) {
                    appendText(rdString().str());
                } else if (textEnd + g.text.size() <= texts.size() &&
                           WidenAscii(bytes, g.text.size(), texts.data() + textEnd)) {
                    textEnd += g.text.size();
                } else {
                    std::wstring decoded;
                    np::AppendWideFromUtf8(decoded, g.text);
                    appendText(decoded);
                }
                out.kind = OdResBuf::kStringValue;
                out.run = {at, textEnd - at};
                break;
            }
        }
    }
    texts.resize(textEnd);
    // Where a read item by item stops: the item that ended the run made the next one again.
    m_cur = last;
    m_pos = last;
    return true;
}

void CDxfOutFiler::WriteUtf8(int code, std::string_view text) {
    if (m_codec.IsPlain(text)) {
        m_writer.String(code, text);
    } else {
        m_writer.String(code, m_codec.Encode(text));
    }
}

void CDxfOutFiler::wrString(int code, const OdString& v) {
    WriteUtf8(code, v.toUtf8());
}

void CDxfOutFiler::wrHandle(int code, OdDbHandle h) {
    m_writer.String(code, DxfHandleText(h.value()));
}

void CDxfOutFiler::wrBinaryChunk(int code, const OdBinaryData& data) {
    TDxfGroup g;
    g.code = code;
    g.type = EDxfValueType::kBinary;
    g.text.assign(reinterpret_cast<const char*>(data.data()), data.size());
    m_writer.Write(g);
}

}  // namespace dxf
