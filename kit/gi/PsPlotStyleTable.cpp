/*
 * Loads plot style tables and works out the colour an object takes when plotted with one of their
 * styles. Data runs one way: loadFile reads the bytes, load checks header, sizes and checksum and
 * inflates the body, and parseBody turns the text into a tree of nodes from which it fills
 * m_styles. The two look-ups then copy a style out by colour number or by name, and apply uses
 * such a copy on an object's colour. Until a table has been loaded the look-ups have no styles
 * from here to find.
 */
#include "kit/gi/PsPlotStyleTable.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>

ODRX_CONS_DEFINE_MEMBERS(OdPsPlotStyleTable, OdRxObject)

ODCOLORREF OdPsPlotStyleData::apply(ODCOLORREF c) const {
    ODCOLORREF out = m_hasColor ? m_color : c;
    int r = ODGETRED(out), g = ODGETGREEN(out), b = ODGETBLUE(out);
    // Values outside 0 to 99 leave the colour as it is. At 50 a channel of 100 becomes 255 - 155 *
    // 50 / 100 = 178; at 0 it becomes 255.
    if (m_screening >= 0 && m_screening < 100) {
        // Screening thins the ink toward the paper's white.
        auto screen = [this](int v) { return 255 - (255 - v) * m_screening / 100; };
        r = screen(r);
        g = screen(g);
        b = screen(b);
    }
    // Runs after screening, so the grey is that of the thinned colour. Pure red unscreened gives
    // 76 in all three channels.
    if (m_policy & kGrayscale) {
        auto grey = int(0.2989 * r + 0.587 * g + 0.114 * b);
        r = g = b = std::clamp(grey, 0, 255);
    }
    // The channels cover only the low three bytes, so the top byte of the chosen colour is put
    // back here.
    return ODRGB(r, g, b) | (out & 0xFF000000u);
}

namespace {

constexpr std::size_t kHeaderBytes = 48;
// Three 32-bit words lie between the header and the packed body: checksum, unpacked size, packed
// size.
constexpr std::size_t kBodyStart = kHeaderBytes + 12;

std::uint32_t readLe32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// The body's groups: "key=value" lines and "key{ ... }" groups, nested.
struct Node {
    // A key repeated within a group keeps its last value, while repeated groups are all kept in
    // file order and group() finds the first.
    std::map<std::string, std::string> values;
    std::vector<std::pair<std::string, std::unique_ptr<Node>>> groups;
    const Node* group(const std::string& key) const {
        for (const auto& [k, n] : groups)
            if (k == key)
                return n.get();
        return nullptr;
    }
    std::string value(const std::string& key, const std::string& def = std::string()) const {
        auto it = values.find(key);
        return it == values.end() ? def : it->second;
    }
};

std::string trim(const std::string& s) {
    std::size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos)
        return std::string();
    std::size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// Text values start with a quote and run to the end of their line; the files leave most unclosed.
std::string unquote(const std::string& v) {
    if (v.empty() || v.front() != '"')
        return v;
    std::string s = v.substr(1);
    if (!s.empty() && s.back() == '"')
        s.pop_back();
    return s;
}

// Keeps the open groups on a stack, innermost last, with the root at the bottom. The raw pointers
// stay valid while the groups vectors grow because each child is held by its own unique_ptr.
bool parseNodes(const std::string& text, Node& root) {
    std::vector<Node*> stack{&root};
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = trim(text.substr(pos, end - pos));
        pos = end + 1;
        if (line.empty())
            continue;
        if (line == "}") {
            // A closing brace with only the root open has no group to end.
            if (stack.size() < 2)
                return false;
            stack.pop_back();
            continue;
        }
        std::size_t eq = line.find('=');
        // A line with '=' is a value even when it ends in '{', so text may hold braces.
        if (eq == std::string::npos && line.back() == '{') {
            auto child = std::make_unique<Node>();
            Node* raw = child.get();
            stack.back()->groups.emplace_back(trim(line.substr(0, line.size() - 1)), std::move(child));
            stack.push_back(raw);
            continue;
        }
        if (eq == std::string::npos)
            return false;
        // Splits at the first '=', so the value may contain more of them.
        stack.back()->values[trim(line.substr(0, eq))] = unquote(trim(line.substr(eq + 1)));
    }
    return stack.size() == 1;
}

// The whole string must be a number: "12x" gives def, just as an empty string does.
long toLong(const std::string& s, long def) {
    if (s.empty())
        return def;
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    return end && *end == '\0' ? v : def;
}

}  // namespace

// Colour 1 is the first style. On false, data is left untouched.
bool OdPsPlotStyleTable::styleOfColor(int aci, OdPsPlotStyleData& data) const {
    if (!m_aci || aci < 1 || aci > int(m_styles.size()))
        return false;
    data = m_styles[std::size_t(aci - 1)].data;
    return true;
}

bool OdPsPlotStyleTable::styleOfName(const OdString& name, OdPsPlotStyleData& data) const {
    for (const Style& s : m_styles)
        if (s.name.iCompare(name) == 0) {
            data = s.data;
            return true;
        }
    return false;
}

bool OdPsPlotStyleTable::parseBody(const std::string& text) {
    Node root;
    if (!parseNodes(text, root))
        return false;
    m_description = OdString::fromUtf8(root.value("description"));
    m_aci = root.value("aci_table_available") == "TRUE";
    std::map<long, double> weights;
    if (const Node* lw = root.group("custom_lineweight_table"))
        for (const auto& [k, v] : lw->values)
            weights[toLong(k, -1)] = std::atof(v.c_str());
    const Node* styles = root.group("plot_style");
    if (!styles)
        return false;
    // Reached only once the text has parsed and has its plot_style group; styles of an earlier
    // load are replaced, not added to.
    m_styles.clear();
    // The group's key is ignored: file order alone decides which colour number a style answers to
    // in styleOfColor.
    for (const auto& [key, node] : styles->groups) {
        Style s;
        s.name = OdString::fromUtf8(node->value("name"));
        s.localizedName = OdString::fromUtf8(node->value("localized_name"));
        s.description = OdString::fromUtf8(node->value("description"));
        // The colour as a 32-bit word: its top byte says how it is given, the low three bytes are
        // red, green and blue; -1 and 0xC3FFFFFF keep the object's colour.
        auto color = std::uint32_t(toLong(node->value("color", "-1"), -1));
        // The word is written as a signed decimal: -1006632961 becomes 0xC3FFFFFF and sets no
        // colour, while 0xC2FF8000 sets 255, 128, 0.
        if (color != 0xFFFFFFFFu && color != 0xC3FFFFFFu)
            s.data.setColor(ODRGB((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF));
        s.data.setColorPolicy(int(toLong(node->value("color_policy", "1"), 1)));
        s.data.setScreening(int(toLong(node->value("screen", "100"), 100)));
        // An index into the lineweight table, whose 0.0 keeps the object's lineweight.
        long lw = toLong(node->value("lineweight", "0"), 0);
        auto w = weights.find(lw);
        // An index missing from the table gives -1, the same as a width of 0.0.
        s.data.setLineweight(w != weights.end() && w->second > 0 ? w->second : -1);
        s.data.setEndStyle(int(toLong(node->value("end_style", "4"), 4)));
        s.data.setJoinStyle(int(toLong(node->value("join_style", "5"), 5)));
        m_styles.push_back(std::move(s));
    }
    // A table by colour needs at least one style; a named one may be empty.
    return !m_aci || !m_styles.empty();
}

OdResult OdPsPlotStyleTable::load(const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() < kBodyStart)
        return eInvalidInput;
    std::string head(bytes.begin(), bytes.begin() + kHeaderBytes);
    if (head.rfind("PIAFILEVERSION_2.0,", 0) != 0 ||
        (head.find("CTBVER1") == std::string::npos && head.find("STBVER1") == std::string::npos))
        return eInvalidInput;
    std::uint32_t checksum = readLe32(bytes.data() + kHeaderBytes);
    std::uint32_t plainSize = readLe32(bytes.data() + kHeaderBytes + 4);
    std::uint32_t packedSize = readLe32(bytes.data() + kHeaderBytes + 8);
    // The packed data must fill the rest of the input exactly, and the 64 MiB limit bounds the
    // buffer allocated below.
    if (packedSize != bytes.size() - kBodyStart || plainSize > (64u << 20))
        return eInvalidInput;
    const std::uint8_t* packed = bytes.data() + kBodyStart;
    // The checksum covers the packed bytes, so it is tested before inflating.
    if (adler32(adler32(0, nullptr, 0), packed, packedSize) != checksum)
        return eInvalidInput;
    std::string text(plainSize, '\0');
    uLongf got = plainSize;
    // got goes in as the buffer's capacity and comes back as the bytes written; a shorter result
    // is refused too.
    if (uncompress(reinterpret_cast<Bytef*>(text.data()), &got, packed, packedSize) != Z_OK || got != plainSize)
        return eInvalidInput;
    // Trailing zero bytes would form a last line that is neither blank, a brace nor a value, and
    // parseNodes would reject the body.
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    return parseBody(text) ? eOk : eInvalidInput;
}

OdResult OdPsPlotStyleTable::loadFile(const OdString& path) {
    std::ifstream in(path.toUtf8(), std::ios::binary);
    if (!in)
        return eCantOpenFile;
    // The extra parentheses keep this from being read as a function declaration.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return load(bytes);
}
