/*
 * Reads a damaged DXF file as far as it will go, rebuilds a regular document from it and notes the
 * repairs. The bytes are first cut into groups; then the version and code page are found, text is
 * decoded, records are sorted by section and the document is put together. Each step uses what the
 * one before left in the members, so their order is fixed. For a database, the document is tried
 * on scratch databases, losing what they refuse, before the caller's database is filled once and
 * audited.
 */
#include "kit/io/dxf/DxfRecover.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <map>
#include <set>
#include <unordered_map>

#include "kit/db/DbAuditInfo.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbLinetypeTableRecord.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbSymbolTableRecord.h"
#include "kit/db/DbTextStyleTableRecord.h"
#include "kit/io/dxf/DxfDatabaseIo.h"
#include "kit/io/dxf/DxfFilers.h"
#include "kit/io/dxf/DxfSummary.h"
#include "kit/io/dxf/DxfTextCodec.h"
#include "kit/io/dxf/DxfTokenizer.h"
#include "kit/runtime/OdError.h"

namespace dxf {

namespace {

// A group as read, its text still in the file's encoding.
struct TRawGroup {
    TDxfGroup group;
    // For ASCII files the 1-based line of the group code; for binary files a byte offset in the
    // whole file.
    std::size_t line = 0;
};

// The result is a view into the same bytes, so these have to outlive it. NULs are taken off at the
// end only.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n' ||
                          s.back() == '\0')) {
        s.remove_suffix(1);
    }
    return s;
}

// A number's text without its padding and plus sign; false when nothing is left.
bool NumberText(std::string_view& s) {
    // s is changed in place for the parse that follows, because from_chars takes neither leading
    // blanks nor a plus sign.
    s = Trim(s);
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
    }
    return !s.empty();
}

// The whole text as a number of type T.
template <typename T>
bool Whole(std::string_view s, T& v) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // Characters left over make it fail, so "12abc" is refused and not read as 12. A value out of
    // range fails through ec.
    return ec == std::errc() && p == s.data() + s.size();
}

bool ParseInteger(std::string_view s, std::int64_t& v) {
    if (!NumberText(s)) {
        return false;
    }
    if (Whole(s, v)) {
        return true;
    }
    // Some writers put a real where an integer belongs ("1.0").
    double d = 0.0;
    // The limits lie just inside the 64-bit range, since converting a larger double to an integer
    // is undefined; NaN fails the comparisons too. A fraction is cut off, so 2.7 gives 2.
    if (!Whole(s, d) || !(d > -9.2e18 && d < 9.2e18)) {
        return false;
    }
    v = static_cast<std::int64_t>(d);
    return true;
}

bool ParseReal(std::string_view s, double& v) {
    // from_chars also reads "inf" and "nan". NaN is not equal to itself, and an infinity minus
    // itself is NaN and not zero, so neither gets through.
    return NumberText(s) && Whole(s, v) && v == v && v - v == 0.0;
}

// A value line as the group's type; false when it cannot be one.
bool MakeGroup(int code, std::string_view value, TDxfGroup& g) {
    EDxfValueType type;
    if (!DxfValueTypeOf(code, type)) {
        return false;
    }
    g = TDxfGroup();
    g.code = code;
    g.type = type;
    switch (type) {
        case EDxfValueType::kString:
            // Names of records and sections and header variables carry no meaningful blanks.
            if (code == 0 || code == 2 || code == 9) {
                value = Trim(value);
            } else {
                // In other strings blanks may belong to the text, so only line ends are removed.
                while (!value.empty() && (value.back() == '\r' || value.back() == '\n')) {
                    value.remove_suffix(1);
                }
            }
            g.text.assign(value);
            return true;
        case EDxfValueType::kHandle: {
            value = Trim(value);
            std::uint64_t h = 0;
            // An empty handle is let through with empty text; from R13 on, CheckHandles reports
            // the record that holds it.
            if (!value.empty() && !DxfParseHandle(value, h)) {
                return false;
            }
            g.text.assign(value);
            return true;
        }
        case EDxfValueType::kDouble:
            return ParseReal(value, g.real);
        case EDxfValueType::kBinary: {
            value = Trim(value);
            // Two digits make one byte, so an odd count cannot be decoded. "4A" gives 4 * 16 + 10
            // = 74.
            if (value.size() % 2) {
                return false;
            }
            for (std::size_t i = 0; i < value.size(); i += 2) {
                int hi = DxfHexDigit(value[i]);
                int lo = DxfHexDigit(value[i + 1]);
                if (hi < 0 || lo < 0) {
                    return false;
                }
                g.text.push_back(static_cast<char>(hi * 16 + lo));
            }
            return true;
        }
        default:
            // It is not enough for the text to be a number: DxfFitInteger also has to accept it
            // for the type of the code. ReadAscii skips the pair when either test fails.
            return ParseInteger(value, g.integer) && DxfFitInteger(type, g.integer);
    }
}

// Serves for one Run: the members are filled step by step and then moved out into the document.
// The list of repairs belongs to the caller and keeps its notes even when Run fails.
class CRecoverer {
public:
    CRecoverer(std::vector<TDxfRepair>& repairs) : m_repairs(repairs) {}

    bool Run(std::string_view data, CDxfDocument& doc, std::string& message);

private:
    // A line of 0 means that the place is not known; DxfRecoverDatabase then reports the repair
    // for the drawing as a whole.
    void Note(std::size_t line, std::string handle, std::string what, std::string done) {
        m_repairs.push_back(TDxfRepair{line, std::move(handle), std::move(what), std::move(done)});
    }
    void ReadAscii(std::string_view data);
    void ReadBinary(std::string_view data);
    void DetectVersion();
    void DecodeText();
    void Structure();
    void Place(TDxfRecord&& r, std::string_view section);
    void Assemble(CDxfDocument& doc);
    void CheckHandles(const CDxfDocument& doc);

    std::vector<TDxfRepair>& m_repairs;
    std::vector<TRawGroup> m_groups;
    bool m_binary = false;
    // R12 and ANSI_1252 hold for a file that says nothing about itself; DetectVersion replaces
    // them with what it finds.
    EDxfVersion m_version = EDxfVersion::kR12;
    std::string m_codePage = "ANSI_1252";
    std::size_t m_codePageLine = 0;
    std::string m_currentTable;  // the table whose records follow, while reading TABLES

    // The records gathered by the section they belong to.
    std::vector<TDxfGroup> m_header;
    // The line of the first HEADER section. Variables of a later one are added to the same
    // m_header.
    std::size_t m_headerLine = 0;
    std::vector<TDxfRecord> m_classes;
    struct TTable {
        TDxfRecord head;  // its TABLE record; type empty when the file has none
        std::vector<TDxfRecord> records;
    };
    // A vector keeps the tables in the order of the file, which Assemble relies on for those that
    // kTableOrder does not name.
    std::vector<std::pair<std::string, TTable>> m_tables;
    std::vector<TDxfRecord> m_blocks;    // BLOCK ... ENDBLK runs as read
    std::vector<TDxfRecord> m_entities;  // of the model and paper space
    std::vector<TDxfRecord> m_objects;
    std::vector<TDxfSection> m_others;  // sections the reader does not look into, kept as they are
    TTable& Table(const std::string& name);
};

// Record kinds whose section is beyond doubt, to put back what stands in the wrong place.
const std::set<std::string, std::less<>> kTableRecords = {"VPORT", "LTYPE", "LAYER",    "STYLE",       "VIEW",
                                                          "UCS",   "APPID", "DIMSTYLE", "BLOCK_RECORD"};
// A kind listed here overrides the section it stands in: a LINE under OBJECTS goes to ENTITIES. A
// kind in none of the sets stays in BLOCKS, ENTITIES or OBJECTS where it was found, so leaving a
// name out costs only the move.
const std::set<std::string, std::less<>> kEntities = {
    "LINE",    "POINT",     "CIRCLE",     "ARC",       "TEXT",     "MTEXT",     "INSERT",    "ATTDEF",
    "ATTRIB",  "POLYLINE",  "VERTEX",     "SEQEND",    "LWPOLYLINE", "SOLID",   "TRACE",     "3DFACE",
    "HATCH",   "SPLINE",    "ELLIPSE",    "DIMENSION", "LEADER",   "MLEADER",   "MULTILEADER", "VIEWPORT",
    "IMAGE",   "WIPEOUT",   "3DSOLID",    "REGION",    "BODY",     "RAY",       "XLINE",     "TOLERANCE",
    "MLINE",   "SHAPE",     "OLE2FRAME",  "OLEFRAME",  "ACAD_TABLE", "HELIX"};
const std::set<std::string, std::less<>> kObjects = {
    "DICTIONARY", "LAYOUT",       "XRECORD",       "ACDBDICTIONARYWDFLT", "ACDBPLACEHOLDER", "DICTIONARYVAR",
    "MLINESTYLE", "GROUP",        "PLOTSETTINGS",  "SCALE",               "MATERIAL",        "VISUALSTYLE",
    "TABLESTYLE", "MLEADERSTYLE", "CELLSTYLEMAP",  "IMAGEDEF",            "IMAGEDEF_REACTOR", "RASTERVARIABLES",
    "SORTENTSTABLE", "LAYER_INDEX", "SPATIAL_INDEX", "SPATIAL_FILTER",   "FIELD",           "FIELDLIST",
    "WIPEOUTVARIABLES", "SUN",    "DIMASSOC",      "IDBUFFER",            "GEODATA",         "DATATABLE"};
const char* const kTableOrder[] = {"VPORT", "LTYPE", "LAYER", "STYLE", "VIEW", "UCS", "APPID", "DIMSTYLE",
                                   "BLOCK_RECORD"};

// Walks the lines in pairs of code and value. A line that cannot be a code moves the walk on by
// one line, to get back in step; a good code with a bad value drops both lines, because the pair
// itself was in step.
void CRecoverer::ReadAscii(std::string_view data) {
    // Lines end in CR LF, LF or a lone CR, in any mix.
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (data[i] == '\n' || data[i] == '\r') {
            lines.push_back(data.substr(start, i - start));
            // CR LF has to count as one line end. Taken as two, it would put an empty line after
            // each real one and break the pairing of codes and values.
            if (data[i] == '\r' && i + 1 < data.size() && data[i + 1] == '\n') {
                ++i;
            }
            start = i + 1;
        }
    }
    // The last line may lack its line end; a file that closes with one gets no empty line added.
    if (start < data.size()) {
        lines.push_back(data.substr(start));
    }
    std::size_t skippedFrom = 0;
    std::size_t skipped = 0;
    // Gathers a run of unreadable lines into one note. It is called before the next note or group
    // is added, so that the repairs stay in the order of the file.
    auto flushSkipped = [&] {
        if (skipped) {
            Note(skippedFrom, {}, std::to_string(skipped) + " unreadable line(s)", "skipped");
            skipped = 0;
        }
    };
    // The step depends on what the pair turns out to be, so i is advanced in the body. A last line
    // without a partner ends the walk.
    for (std::size_t i = 0; i + 1 < lines.size();) {
        std::int64_t code = 0;
        TDxfGroup g;
        std::string_view codeText = Trim(lines[i]);
        // ParseInteger would take "10.0" as 10, so a decimal point is refused first: while out of
        // step, a coordinate must not pass for a code. Codes from -5 to -1 count as codes here,
        // which lets the test below drop them together with their value.
        bool codeOk = !codeText.empty() && codeText.find('.') == std::string_view::npos &&
                      ParseInteger(codeText, code) && code >= -5 && code <= kDxfLastCode;
        if (!codeOk) {
            // Not a group code: step one line and look for the next pair.
            if (!skipped) {
                skippedFrom = i + 1;
            }
            ++skipped;
            ++i;
            continue;
        }
        if (code < 0 || !MakeGroup(static_cast<int>(code), lines[i + 1], g)) {
            flushSkipped();
            Note(i + 1, {}, "group " + std::to_string(code) + " with the value \"" +
                                std::string(Trim(lines[i + 1]).substr(0, 40)) + "\"",
                 "skipped");
            i += 2;
            continue;
        }
        flushSkipped();
        m_groups.push_back(TRawGroup{std::move(g), i + 1});
        i += 2;
    }
    flushSkipped();
}

// Where the next record of a binary file starts at or after `from`: a 0 group (one zero byte in R12
// files, two in later ones) whose text is a record name (capitals, digits, '_', '$', '*'), or npos.
std::size_t NextBinaryRecord(std::string_view data, std::size_t from, bool shortCodes) {
    const std::size_t codeSize = shortCodes ? 1 : 2;
    // After an error the bounds of the groups are lost, so each byte is tried as a start. Asking
    // for a name of 3 to 40 characters that begins with a capital and ends in a NUL makes a chance
    // match within number bytes unlikely.
    for (std::size_t at = from; at + codeSize + 2 < data.size(); ++at) {
        if (data[at] != 0 || (!shortCodes && data[at + 1] != 0)) {
            continue;
        }
        std::size_t k = at + codeSize;
        const std::size_t begin = k;
        // The scan may go one character past the limit, to 41, so that a name that is too long
        // fails the length test below instead of looking like one of 40.
        while (k < data.size() && k - begin <= 40 &&
               ((data[k] >= 'A' && data[k] <= 'Z') || (data[k] >= '0' && data[k] <= '9') || data[k] == '_' ||
                data[k] == '$' || data[k] == '*')) {
            ++k;
        }
        if (k - begin >= 3 && k - begin <= 40 && k < data.size() && data[k] == 0 && data[begin] >= 'A' &&
            data[begin] <= 'Z') {
            return at;
        }
    }
    return std::string_view::npos;
}

void CRecoverer::ReadBinary(std::string_view data) {
    const std::size_t head = kDxfBinarySentinel.size();
    // The first group tells the two forms apart. With one-byte codes the S of SECTION follows the
    // zero at once (00 53); with two-byte codes a second zero comes between (00 00 53).
    const bool shortCodes = data.size() > head + 1 && data[head] == 0 && data[head + 1] != 0;
    // After a group that does not read, reading goes on at the next record, as a new binary file
    // (the sentinel before the rest) whose offsets are shifted back onto this one's.
    std::string rest;
    std::string_view part = data;
    std::size_t shift = 0;
    for (;;) {
        CDxfTokenizer tokenizer(part);
        TDxfGroup g;
        while (tokenizer.Next(g)) {
            m_groups.push_back(TRawGroup{g, tokenizer.Offset() + shift});
        }
        if (!tokenizer.Error()) {
            return;
        }
        const std::size_t at = tokenizer.Offset() + shift;
        // The search begins one byte past the reported offset, so that position is not tried
        // again. It runs over data and not over part, which keeps next an offset in the whole
        // file.
        const std::size_t next = NextBinaryRecord(data, at + 1, shortCodes);
        if (next == std::string_view::npos) {
            Note(at, {}, tokenizer.Error().message, "the rest of the file is left out");
            return;
        }
        Note(at, {}, tokenizer.Error().message, "skipped to the record at byte offset " + std::to_string(next));
        // part may still view rest from an earlier round, so rest is refilled only after the last
        // use of the tokenizer. The new tail is copied from data, which does not change.
        rest.assign(kDxfBinarySentinel);
        rest.append(data.substr(next));
        part = rest;
        // Byte head of the new part is byte next of the file. If head is 22 and next is 1000,
        // shift is 978, and offset 30 in the part stands for byte 1008.
        shift = next - head;
    }
}

// Looks through all groups and not just a HEADER section, since the sections are not sorted yet. A
// variable is a 9 group with its value in the group after it. The first $ACADVER counts, but the
// last $DWGCODEPAGE.
void CRecoverer::DetectVersion() {
    bool haveVersion = false;
    bool subclasses = false;
    for (std::size_t i = 0; i < m_groups.size(); ++i) {
        const TDxfGroup& g = m_groups[i].group;
        if (g.code == 100) {
            subclasses = true;
        }
        if (g.code != 9 || i + 1 >= m_groups.size() || !m_groups[i + 1].group.IsText()) {
            continue;
        }
        std::string_view value = Trim(m_groups[i + 1].group.text);
        if (g.text == "$ACADVER" && !haveVersion) {
            haveVersion = true;
            if (!DxfVersionFromName(value, m_version)) {
                // Names of this form sort by age, so an unknown one after AC1032, such as AC1099,
                // is read as the newest version handled here. Other unknown names fall back to
                // R12.
                m_version = value > "AC1032" ? EDxfVersion::k2018 : EDxfVersion::kR12;
            }
        } else if (g.text == "$DWGCODEPAGE") {
            m_codePage.assign(value);
            m_codePageLine = m_groups[i + 1].line;
        }
    }
    // R12 files have no subclass markers, so a 100 group shows a later file even when the header
    // is lost.
    if (!haveVersion && subclasses) {
        m_version = EDxfVersion::k2000;
    }
}

// Whether the bytes are UTF-8 throughout; `wide` tells whether any is beyond ASCII.
bool IsUtf8(std::string_view s, bool& wide) {
    for (std::size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        // Set before the sequence is checked and not cleared here, so the caller can carry one
        // flag through all the texts.
        wide = true;
        // The number of bytes that have to follow this lead byte: C3 asks for one, E2 for two, F0
        // for three. Bytes 80 to C1 and from F5 up cannot start a character, get 0 and fail.
        std::size_t n = c >= 0xF0 && c < 0xF5 ? 3 : c >= 0xE0 && c < 0xF0 ? 2 : c >= 0xC2 && c < 0xE0 ? 1 : 0;
        if (n == 0) {
            return false;
        }
        for (std::size_t k = 1; k <= n; ++k) {
            if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) {
                return false;
            }
        }
        i += n + 1;
    }
    return true;
}

// The encoding is settled for the whole file before any text is changed: the first loop only
// inspects, the last one decodes. Only kString groups take part, as handles are hexadecimal digits
// and binary data is raw bytes.
void CRecoverer::DecodeText() {
    bool wide = false;
    bool utf8 = true;
    std::size_t firstBad = 0;
    std::size_t firstWide = 0;
    for (const auto& rg : m_groups) {
        if (rg.group.type != EDxfValueType::kString) {
            continue;
        }
        bool wasWide = wide;
        bool ok = IsUtf8(rg.group.text, wide);
        if (wide && !wasWide) {
            firstWide = rg.line;
        }
        if (!ok && utf8) {
            utf8 = false;
            firstBad = rg.line;
        }
    }
    // The version gives the first guess, and the bytes can overrule it in either direction. Pure
    // ASCII text overrules nothing, since it reads the same both ways.
    bool fileUtf8 = m_version >= EDxfVersion::k2007;
    // A working copy: when another code page is used for decoding, m_codePage still goes into the
    // document as the file named it.
    std::string codePage = m_codePage;
    if (!fileUtf8 && wide && utf8) {
        // Single-byte text is almost never valid UTF-8 by chance: the writer put UTF-8 under a code page.
        fileUtf8 = true;
        Note(m_codePageLine ? m_codePageLine : firstWide, {}, "$DWGCODEPAGE " + m_codePage + " for text written in UTF-8",
             "the text read as UTF-8");
    } else if (fileUtf8 && !utf8) {
        // UTF-8 files that hold code-page text: read it in the named code page (or the common one).
        fileUtf8 = false;
        std::string upper = codePage;
        std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
        // The text has just failed as UTF-8, so a code page that is itself some form of UTF cannot
        // help to read it.
        if (upper.empty() || upper.find("UTF") != std::string::npos) {
            codePage = "ANSI_1252";
        }
        Note(firstBad, {}, "text that is not UTF-8 in a file that stores UTF-8", "the text read as " + codePage);
    }
    CDxfTextCodec codec(fileUtf8, codePage);
    for (auto& rg : m_groups) {
        if (rg.group.type == EDxfValueType::kString && !codec.IsPlain(rg.group.text)) {
            rg.group.text = codec.Decode(rg.group.text);
        }
    }
}

// Makes an empty entry on the first use of a name, so records can arrive before their TABLE
// record. The reference points into a vector, and a later call with a new name may invalidate it.
CRecoverer::TTable& CRecoverer::Table(const std::string& name) {
    for (auto& [n, t] : m_tables) {
        if (n == name) {
            return t;
        }
    }
    return m_tables.emplace_back(name, TTable()).second;
}

std::string HandleOf(const TDxfRecord& r) {
    // A DIMSTYLE record carries its handle in group 105, the others in group 5.
    return std::string(r.Text(r.type == "DIMSTYLE" ? 105 : 5));
}

// Moves one finished record to the list where it belongs, going by its type first and by the
// section it stood in second. TABLE and ENDTAB set and clear m_currentTable for the calls that
// follow, so records have to come in the order of the file.
void CRecoverer::Place(TDxfRecord&& r, std::string_view section) {
    const std::string handle = HandleOf(r);
    // Reads r for the note, so it has to run before r is moved into a list.
    auto moved = [&](const std::string& to) {
        Note(r.line, handle, r.type + (section.empty() ? " outside every section" : " in section " + std::string(section)),
             "moved to " + to);
    };
    if (r.type == "TABLE") {
        if (section != "TABLES") {
            moved("TABLES");
        }
        std::string name(Trim(r.Text(2)));
        TTable& t = Table(name);
        // The first TABLE record stays as the head and that of a repeated table is dropped. The
        // records that follow it join the same entry, because both have the same name.
        if (!t.head.type.empty()) {
            Note(r.line, handle, "second table " + name, "its records joined to the first");
        } else {
            t.head = std::move(r);
        }
        m_currentTable = name;
        return;
    }
    if (r.type == "ENDTAB") {
        m_currentTable.clear();
        return;
    }
    if (kTableRecords.count(r.type)) {
        // The right section is not enough: a LAYER record inside the LTYPE table goes to the LAYER
        // table and is noted as moved.
        if (section != "TABLES" || m_currentTable != r.type) {
            moved("table " + r.type);
        }
        Table(r.type).records.push_back(std::move(r));
        return;
    }
    // A kind in none of the sets is kept with the open table. Known kinds are excepted, so that an
    // entity after a lost ENDTAB still reaches its own section further down.
    if (section == "TABLES" && !m_currentTable.empty() && !kEntities.count(r.type) && !kObjects.count(r.type) &&
        r.type != "BLOCK" && r.type != "ENDBLK" && r.type != "CLASS") {
        Table(m_currentTable).records.push_back(std::move(r));  // a record kind of a table we do not know
        return;
    }
    if (r.type == "BLOCK" || r.type == "ENDBLK") {
        if (section != "BLOCKS") {
            moved("BLOCKS");
        }
        m_blocks.push_back(std::move(r));
        return;
    }
    if (r.type == "CLASS") {
        if (section != "CLASSES") {
            moved("CLASSES");
        }
        m_classes.push_back(std::move(r));
        return;
    }
    bool entity = kEntities.count(r.type) > 0;
    bool object = kObjects.count(r.type) > 0;
    // Here the section is believed unless the kind clearly belongs elsewhere. An unknown kind in
    // ENTITIES stays there, a DICTIONARY goes to OBJECTS, and an unknown kind outside every
    // section is left out. In BLOCKS the order is kept, as it ties entities to the BLOCK before
    // them.
    if (section == "BLOCKS" && !object) {
        m_blocks.push_back(std::move(r));
    } else if (section == "ENTITIES" && !object) {
        m_entities.push_back(std::move(r));
    } else if (section == "OBJECTS" && !entity) {
        m_objects.push_back(std::move(r));
    } else if (entity) {
        moved("ENTITIES");
        m_entities.push_back(std::move(r));
    } else if (object) {
        moved("OBJECTS");
        m_objects.push_back(std::move(r));
    } else {
        Note(r.line, handle,
             r.type + (section.empty() ? " outside every section" : " in section " + std::string(section)),
             "left out");
    }
}

// Goes through the groups once and starts a new record at a 0 group, while section, other and eof
// say where it stands. Finished records go to Place, or unchanged into m_others for a section that
// is not looked into. Runs of stray groups are counted, and each run gives one note with the line
// where it began.
void CRecoverer::Structure() {
    std::string section;  // empty: between sections
    bool other = false;   // in a section kept as it is
    bool eof = false;
    std::size_t strays = 0, strayLine = 0;
    std::size_t afterEof = 0, afterEofLine = 0;
    TDxfRecord cur;
    bool haveCur = false;
    auto flush = [&] {
        if (!haveCur) {
            return;
        }
        haveCur = false;
        // Records of a kept section bypass Place, so a known kind among them is not moved out.
        if (other) {
            m_others.back().records.push_back(std::move(cur));
        } else {
            Place(std::move(cur), section);
        }
    };
    auto flushStrays = [&] {
        if (strays) {
            Note(strayLine, {}, std::to_string(strays) + " stray group(s) between sections", "skipped");
            strays = 0;
        }
    };
    for (std::size_t i = 0; i < m_groups.size(); ++i) {
        TRawGroup& rg = m_groups[i];
        TDxfGroup& g = rg.group;
        if (g.code == 0) {
            // The record that ends here has to go out before section or other changes, because
            // flush reads both to decide where it belongs.
            flush();
            if (eof && g.text != "SECTION") {
                afterEofLine = afterEof ? afterEofLine : rg.line;
                ++afterEof;
                continue;
            }
            if (g.text == "SECTION") {
                flushStrays();
                if (!section.empty()) {
                    Note(rg.line, {}, "section " + section + " without ENDSEC", "closed");
                }
                // A SECTION after EOF takes the reading up again, so what stands behind an early
                // EOF is not lost.
                eof = false;
                std::string name;
                if (i + 1 < m_groups.size() && m_groups[i + 1].group.code == 2) {
                    // The name group is consumed here; otherwise it would be read next as content
                    // of the section.
                    name = m_groups[++i].group.text;
                    std::transform(name.begin(), name.end(), name.begin(),
                                   [](unsigned char c) { return std::toupper(c); });
                } else {
                    Note(rg.line, {}, "SECTION without a name", "its records placed by their kind");
                }
                // A question mark stands for a section without a name. It is among the known ones,
                // so its records go through Place, and as it matches no section there, each is
                // placed by its kind.
                section = name.empty() ? "?" : name;
                m_currentTable.clear();
                static const std::set<std::string, std::less<>> known = {"HEADER", "CLASSES", "TABLES",
                                                                          "BLOCKS", "ENTITIES", "OBJECTS", "?"};
                other = !known.count(section);
                if (other) {
                    m_others.push_back(TDxfSection{section, {}, rg.line});
                }
                if (section == "HEADER" && !m_headerLine) {
                    m_headerLine = rg.line;
                }
                continue;
            }
            if (g.text == "ENDSEC") {
                if (section.empty()) {
                    Note(rg.line, {}, "ENDSEC outside a section", "skipped");
                }
                section.clear();
                other = false;
                continue;
            }
            if (g.text == "EOF") {
                if (!section.empty()) {
                    Note(rg.line, {}, "section " + section + " without ENDSEC", "closed");
                }
                flushStrays();
                section.clear();
                other = false;
                eof = true;
                continue;
            }
            // Between sections only a kind that Place can assign without a section starts a
            // record. Any other is counted as stray, and so are its groups, since no record is
            // open to take them.
            if (section.empty() && !kTableRecords.count(g.text) && !kEntities.count(g.text) &&
                !kObjects.count(g.text) && g.text != "TABLE" && g.text != "BLOCK" && g.text != "ENDBLK" &&
                g.text != "CLASS") {
                strayLine = strays ? strayLine : rg.line;
                ++strays;
                continue;
            }
            flushStrays();
            cur = TDxfRecord();
            cur.type = g.text;
            cur.line = rg.line;
            haveCur = true;
            continue;
        }
        if (eof) {
            afterEofLine = afterEof ? afterEofLine : rg.line;
            ++afterEof;
            continue;
        }
        if (haveCur) {
            cur.groups.push_back(std::move(g));
        } else if (section.empty()) {
            strayLine = strays ? strayLine : rg.line;
            ++strays;
        } else if (section == "HEADER") {
            m_header.push_back(std::move(g));
        } else if (other) {
            auto& records = m_others.back().records;
            // Groups ahead of the first record of a kept section share one headless record, so
            // they are written back in the same place.
            if (records.empty() || !records.back().headless) {
                records.push_back(TDxfRecord{{}, true, {}, rg.line});
            }
            records.back().groups.push_back(std::move(g));
        }
        // Groups before the first record of the other sections have no meaning there.
    }
    // The last record has no 0 group behind it to send it off when the file is cut short.
    flush();
    flushStrays();
    if (!section.empty()) {
        Note(m_groups.empty() ? 0 : m_groups.back().line, {}, "the file ends inside section " + section,
             "closed");
    }
    if (afterEof) {
        Note(afterEofLine, {}, std::to_string(afterEof) + " group(s) after EOF", "skipped");
    }
}

// Builds the sections in their regular order, with those kept as they are at the end, and moves
// the contents out of the members. Blocks are put in order before ENTITIES is written, because
// entities found outside a block are still added to m_entities.
void CRecoverer::Assemble(CDxfDocument& doc) {
    std::vector<TDxfSection>& sections = doc.Sections();
    sections.clear();
    if (!m_header.empty()) {
        TDxfSection& header = sections.emplace_back(TDxfSection{"HEADER", {}, m_headerLine});
        header.records.push_back(TDxfRecord{{}, true, std::move(m_header), m_headerLine});
    }
    if (!m_classes.empty()) {
        sections.push_back(TDxfSection{"CLASSES", std::move(m_classes), 0});
    }
    const bool r13 = m_version >= EDxfVersion::kR13;
    // Block names the file holds, to name the anonymous blocks apart from them.
    std::set<std::string> names;
    std::set<std::string> recordNames;
    for (const auto& [name, t] : m_tables) {
        for (const auto& r : t.records) {
            if (r.type == "BLOCK_RECORD") {
                std::string n = DxfBlockName(Trim(r.Text(2)));
                // Names are compared in capitals, so that a BLOCK and its BLOCK_RECORD match
                // whatever case each is written in.
                std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return std::toupper(c); });
                recordNames.insert(n);
                names.insert(n);
            }
        }
    }
    for (const auto& r : m_blocks) {
        if (r.type == "BLOCK") {
            std::string n = DxfBlockName(Trim(r.Text(2, r.Text(3))));
            std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return std::toupper(c); });
            names.insert(n);
        }
    }
    // Blocks: each BLOCK named and closed by its ENDBLK; entities outside every block go to model space.
    std::vector<TDxfRecord> blocks;
    bool open = false;
    int anonymous = 0;
    for (auto& r : m_blocks) {
        if (r.type == "BLOCK") {
            // Blocks do not nest, so a new BLOCK first closes the one still open with an ENDBLK of
            // its own.
            if (open) {
                Note(r.line, {}, "BLOCK without ENDBLK", "closed");
                blocks.push_back(TDxfRecord{"ENDBLK", false, {}, r.line});
            }
            open = true;
            // When group 2 gives no name, the one in group 3 serves. Only when that is empty as
            // well is the block made anonymous.
            std::string name(Trim(r.Text(2, r.Text(3))));
            if (name.empty()) {
                // Counts on to the first free number: with *U1 and *U2 in the file the name is
                // *U3. The counter is kept for the next nameless block.
                do {
                    name = "*U" + std::to_string(++anonymous);
                } while (names.count(name));
                names.insert(name);
                // The old groups go first, so that the record does not hold two names or two sets
                // of flags. The 1 in group 70 marks an anonymous block.
                std::erase_if(r.groups, [](const TDxfGroup& g) { return g.code == 2 || g.code == 3 || g.code == 70; });
                r.groups.push_back(TDxfGroup::String(2, name));
                r.groups.push_back(TDxfGroup::Integer(70, 1));
                r.groups.push_back(TDxfGroup::String(3, name));
                Note(r.line, HandleOf(r), "BLOCK without a name", "named " + name + " as an anonymous block");
            } else {
                // Group 2 is written anew from the trimmed name, which leaves exactly one, even
                // when the name stood only in group 3.
                std::erase_if(r.groups, [](const TDxfGroup& g) { return g.code == 2; });
                r.groups.push_back(TDxfGroup::String(2, name));
            }
            std::string upper = DxfBlockName(name);
            std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
            if (r13 && !recordNames.count(upper)) {
                Note(r.line, HandleOf(r), "BLOCK " + name + " without its BLOCK_RECORD", "record made");
                recordNames.insert(upper);
            }
            blocks.push_back(std::move(r));
        } else if (r.type == "ENDBLK") {
            if (!open) {
                Note(r.line, HandleOf(r), "ENDBLK without BLOCK", "left out");
                continue;
            }
            open = false;
            blocks.push_back(std::move(r));
        } else if (!open) {
            Note(r.line, HandleOf(r), r.type + " outside a block", "moved to model space");
            // Group 67 puts an entity in paper space; without it the entity belongs to the model
            // space that the note names.
            std::erase_if(r.groups, [](const TDxfGroup& g) { return g.code == 67; });
            m_entities.push_back(std::move(r));
        } else {
            blocks.push_back(std::move(r));
        }
    }
    if (open) {
        Note(blocks.back().line, {}, "BLOCK without ENDBLK", "closed");
        blocks.push_back(TDxfRecord{"ENDBLK", false, {}, blocks.back().line});
    }
    // Tables in their usual order, each opened by its TABLE record.
    std::vector<std::pair<std::string, TTable>> ordered;
    for (const char* name : kTableOrder) {
        for (auto& t : m_tables) {
            if (t.first == name) {
                ordered.push_back(std::move(t));
                // The empty name marks the entry as taken, so the loop below adds only the tables
                // that kTableOrder does not name.
                t.first.clear();
            }
        }
    }
    for (auto& t : m_tables) {
        if (!t.first.empty()) {
            ordered.push_back(std::move(t));
        }
    }
    if (!ordered.empty()) {
        TDxfSection& tables = sections.emplace_back(TDxfSection{"TABLES", {}, 0});
        for (auto& [name, t] : ordered) {
            // Records that came without a TABLE get one made from the table's name, with their
            // number in group 70. The subclass marker is added only from R13 on, because R12 has
            // none.
            if (t.head.type.empty()) {
                std::size_t line = t.records.empty() ? 0 : t.records.front().line;
                Note(line, {}, "table " + name + " without its TABLE record", "table made");
                t.head.type = "TABLE";
                t.head.line = line;
                t.head.groups.push_back(TDxfGroup::String(2, name));
                if (r13) {
                    t.head.groups.push_back(TDxfGroup::String(100, "AcDbSymbolTable"));
                }
                t.head.groups.push_back(TDxfGroup::Integer(70, static_cast<std::int64_t>(t.records.size())));
            }
            tables.records.push_back(std::move(t.head));
            for (auto& r : t.records) {
                tables.records.push_back(std::move(r));
            }
            // Place drops the ENDTAB records of the file, so each table gets exactly one here,
            // whether or not it was closed there.
            tables.records.push_back(TDxfRecord{"ENDTAB", false, {}, 0});
        }
    }
    if (!blocks.empty()) {
        sections.push_back(TDxfSection{"BLOCKS", std::move(blocks), 0});
    }
    // Written even when it is empty, unlike the other sections.
    sections.push_back(TDxfSection{"ENTITIES", std::move(m_entities), 0});
    if (!m_objects.empty()) {
        // The first object is the root dictionary of named objects.
        if (m_objects.front().type != "DICTIONARY") {
            // The root is a dictionary whose owner is 0 or not given. The search runs only when
            // the first object is no dictionary at all.
            auto root = std::find_if(m_objects.begin(), m_objects.end(), [](const TDxfRecord& r) {
                std::string_view owner = Trim(r.Text(330, "0"));
                return r.type == "DICTIONARY" && (owner.empty() || owner == "0");
            });
            if (root != m_objects.end()) {
                Note(root->line, HandleOf(*root), "the root dictionary not first in OBJECTS", "moved first");
                // Brings the root to the front and leaves the other objects in their order.
                std::rotate(m_objects.begin(), root, root + 1);
            } else {
                Note(m_objects.front().line, {}, "OBJECTS without a root dictionary", "dictionary made");
                TDxfRecord dict{"DICTIONARY", false, {}, m_objects.front().line};
                dict.groups.push_back(TDxfGroup::String(100, "AcDbDictionary"));
                m_objects.insert(m_objects.begin(), std::move(dict));
            }
        }
        sections.push_back(TDxfSection{"OBJECTS", std::move(m_objects), 0});
    }
    for (auto& s : m_others) {
        sections.push_back(std::move(s));
    }
    doc.SetVersion(m_version);
    doc.SetCodePage(m_codePage);
}

// Adds notes only; the document is not changed. R12 files may do without handles, so they are
// passed over.
void CRecoverer::CheckHandles(const CDxfDocument& doc) {
    if (m_version < EDxfVersion::kR13) {
        return;
    }
    std::unordered_map<std::string, std::size_t> seen;
    for (const auto& s : doc.Sections()) {
        if (s.name != "TABLES" && s.name != "BLOCKS" && s.name != "ENTITIES" && s.name != "OBJECTS") {
            continue;
        }
        for (const auto& r : s.records) {
            if (r.headless || r.type == "ENDTAB") {
                continue;
            }
            std::string handle = HandleOf(r);
            std::uint64_t h = 0;
            if (handle.empty() || !DxfParseHandle(handle, h) || h == 0) {
                if (r.line) {
                    Note(r.line, {}, r.type + " without a handle", "given a new handle");
                }
                continue;
            }
            // The key is made from the parsed number, so two spellings of one handle count as the
            // same. The first record keeps its entry, and later ones are reported against its
            // line.
            std::string key = DxfHandleText(h);
            auto [it, fresh] = seen.emplace(key, r.line);
            if (!fresh) {
                Note(r.line, handle, r.type + " with the handle of the record at line " + std::to_string(it->second),
                     "given a new handle");
            }
        }
    }
}

// Decoding needs the version and code page, Structure compares decoded names, and the handles are
// checked on the finished document. It returns false only when no 0 group was read, and then doc
// is untouched and message is set.
bool CRecoverer::Run(std::string_view data, CDxfDocument& doc, std::string& message) {
    m_binary = data.substr(0, kDxfBinarySentinel.size()) == kDxfBinarySentinel;
    if (m_binary) {
        ReadBinary(data);
    } else {
        ReadAscii(data);
    }
    // Any 0 group will do; it need not be a SECTION, because Place can sort records that stand
    // outside the sections.
    bool section = std::any_of(m_groups.begin(), m_groups.end(),
                               [](const TRawGroup& g) { return g.group.code == 0; });
    if (!section) {
        message = "no DXF record could be read";
        return false;
    }
    DetectVersion();
    DecodeText();
    Structure();
    Assemble(doc);
    CheckHandles(doc);
    return true;
}

// The line a message of the strict reader names, or 0.
std::size_t LineOf(const std::string& message) {
    for (const char* lead : {"line ", "byte offset "}) {
        std::size_t at = message.find(lead);
        if (at != std::string::npos) {
            return std::strtoull(message.c_str() + at + std::char_traits<char>::length(lead), nullptr, 10);
        }
    }
    return 0;
}

// Takes the header variable a read refused (named in its message) out of the header, so that it keeps
// its default; false when the message names none or the header does not hold it. `name` is set to the
// variable's name, with its $.
bool DropRefusedHeaderVariable(CDxfDocument& doc, const std::string& message, std::string& name) {
    const std::size_t at = message.find(kDxfRefusedHeaderVariable);
    if (at == std::string::npos) {
        return false;
    }
    const std::size_t from = at + std::char_traits<char>::length(kDxfRefusedHeaderVariable);
    // The name ends before the next colon. Without one, find gives npos, the count is larger than
    // what is left, and substr takes the rest of the message.
    name = "$" + message.substr(from, message.find(':', from) - from);
    for (auto& s : doc.Sections()) {
        if (s.name != "HEADER" || s.records.empty() || !s.records.front().headless) {
            continue;
        }
        auto& groups = s.records.front().groups;
        auto first = std::find_if(groups.begin(), groups.end(), [&](const TDxfGroup& g) {
            return g.code == 9 && g.type == EDxfValueType::kString && g.text == name;
        });
        if (first == groups.end()) {
            return false;
        }
        // A variable reaches up to the next 9 group or the end, so all of its values go with it,
        // such as the 10, 20 and 30 of a point.
        auto last = std::find_if(first + 1, groups.end(), [](const TDxfGroup& g) { return g.code == 9; });
        groups.erase(first, last);
        return true;
    }
    return false;
}

// Where the file names a header variable ("$LUNITS" on a line of its own): the line of its 9 group, or
// the byte offset of the name in a binary file; 0 when not found. The read of the recovered document no
// longer knows the file's lines.
std::size_t LineOfHeaderVariable(std::string_view data, const std::string& name) {
    const bool binary = data.substr(0, kDxfBinarySentinel.size()) == kDxfBinarySentinel;
    // A name can be the start of a longer one, as $DIMTXT is of $DIMTXTDIRECTION, or stand within
    // other text, so each occurrence is tested until one stands alone.
    for (std::size_t at = data.find(name); at != std::string_view::npos; at = data.find(name, at + 1)) {
        const std::size_t end = at + name.size();
        if (binary) {
            if (end < data.size() && data[end] == '\0') {
                return at;
            }
            continue;
        }
        const bool ownLine = (at == 0 || data[at - 1] == '\n' || data[at - 1] == '\r') &&
                             (end == data.size() || data[end] == '\n' || data[end] == '\r' || data[end] == ' ');
        if (!ownLine) {
            continue;
        }
        // Lines end with LF, CR LF or a lone CR, as the recovering read counts them.
        std::size_t line = 1;
        for (std::size_t i = 0; i < at; ++i) {
            // A CR counts only when no LF follows it, so CR LF adds one line and not two. A CR
            // right before the name ends its line and counts.
            line += data[i] == '\n' || (data[i] == '\r' && (i + 1 >= at || data[i + 1] != '\n'));
        }
        return line > 1 ? line - 1 : line;
    }
    return 0;
}

OdResult ReadGuarded(OdDbDatabase* db, const CDxfDocument& doc, std::string& message) {
    try {
        return DxfReadDatabase(db, doc, message, EDxfReadThreads::kInOrder);
    } catch (const OdError& e) {
        message = e.description().toUtf8();
        // An error that carries eOk is turned into a failure, or the caller would take the aborted
        // read for a success. Thrown and returned failures thus look alike to the retry loop.
        return e.code() == eOk ? eDxfReadError : e.code();
    } catch (const std::exception& e) {
        message = e.what();
        return eDxfReadError;
    }
}

// Passes the audit's own findings to the caller's audit info, always fixing.
class CFixingAudit : public OdDbAuditInfo {
public:
    // target may be null; the findings are then dropped, but errors are still to be fixed. The
    // overrides pass the messages on, and DxfRecoverDatabase reads the counts from this object
    // afterwards.
    explicit CFixingAudit(OdDbAuditInfo* target) : m_target(target) { setFixErrors(true); }
    void printError(const OdDbObject* obj, const OdString& value, const OdString& validation,
                    const OdString& defaultValue) override {
        if (m_target) {
            m_target->printError(obj, value, validation, defaultValue);
        }
    }
    void printError(const OdString& name, const OdString& value, const OdString& validation,
                    const OdString& defaultValue) override {
        if (m_target) {
            m_target->printError(name, value, validation, defaultValue);
        }
    }

private:
    OdDbAuditInfo* m_target;
};

// The line types and text style a drawing written by a CAD program always has, which entities and
// styles name without asking: a file cut short of its tables still gets them, else its drawing could
// not be saved in every format.
void AddStandardRecords(OdDbDatabase* db, std::vector<TDxfRepair>& repairs) {
    const struct {
        OdDbField::Table table;
        const wchar_t* name;
    } kStandard[] = {{OdDbField::kLinetypeTable, L"ByBlock"},
                     {OdDbField::kLinetypeTable, L"ByLayer"},
                     {OdDbField::kLinetypeTable, L"Continuous"},
                     {OdDbField::kTextStyleTable, L"Standard"}};
    for (const auto& standard : kStandard) {
        OdDbSymbolTablePtr table = OdDbSymbolTable::cast(db->getSymbolTableId(standard.table).openObject());
        // A record that exists is left as it is, whatever it holds, and a table that does not open
        // as a symbol table is passed over.
        if (!table || table->has(standard.name)) {
            continue;
        }
        OdDbSymbolTableRecordPtr record;
        if (standard.table == OdDbField::kLinetypeTable) {
            record = OdDbLinetypeTableRecord::createObject();
        } else {
            OdDbTextStyleTableRecordPtr style = OdDbTextStyleTableRecord::createObject();
            style->setFileName(L"txt");
            record = style;
        }
        record->setName(standard.name);
        // The table is opened for writing only once there is a record to add, so a complete
        // drawing is just read here.
        table->upgradeOpen();
        table->add(record);
        // There is no place in the file to name, so the line is 0 and the handle is empty.
        repairs.push_back(TDxfRepair{0, {}, OdString(standard.name).toUtf8() + " missing", "created"});
    }
}

}  // namespace

// Notes are added to what repairs already holds. On false, doc is unchanged, but repairs may have
// grown.
bool DxfRecoverDocument(std::string_view data, CDxfDocument& doc, std::vector<TDxfRepair>& repairs,
                        std::string& message) {
    CRecoverer recoverer(repairs);
    return recoverer.Run(data, doc, message);
}

// Until the scratch reads succeed, a failure returns with db untouched; after that, an error can
// leave it partly filled. audit and repairsOut may both be null. On success message is empty, even
// if many repairs were made.
OdResult DxfRecoverDatabase(OdDbDatabase* db, std::string_view data, std::string& message, OdDbAuditInfo* audit,
                            std::vector<TDxfRepair>* repairsOut) {
    std::vector<TDxfRepair> repairs;
    CDxfDocument doc;
    if (!DxfRecoverDocument(data, doc, repairs, message)) {
        return eNotADrawingFile;
    }
    // Records the database reader still refuses are left out one by one, on a scratch database, so that
    // the caller's database is filled once from what reads.
    for (int attempt = 0;; ++attempt) {
        // Each attempt gets a new database, so that what a failed read left behind cannot disturb
        // the next one.
        OdDbDatabasePtr scratch = odDbCreateDatabase(false);
        std::string why;
        if (ReadGuarded(scratch.get(), doc, why) == eOk) {
            break;
        }
        std::size_t line = LineOf(why);
        std::string variable;
        // A refused variable is tried first, since dropping it costs only its value and not a
        // record. The limit covers both kinds of removal: after 1000 of them the next refusal ends
        // the recovery.
        if (attempt < 1000 && DropRefusedHeaderVariable(doc, why, variable)) {
            const std::size_t at = LineOfHeaderVariable(data, variable);
            // The reader's message names the recovered document's line: the file's is named instead.
            const std::size_t from = why.find(kDxfRefusedHeaderVariable);
            repairs.push_back(TDxfRepair{at, std::string(), why.substr(from), "default kept"});
            continue;
        }
        bool dropped = false;
        for (auto& s : doc.Sections()) {
            // The line in the message is matched with the line each record kept from the file. A
            // message without a position gives 0 and matches nothing, which ends the loop with an
            // error. Headless records are spared, as one of them can hold the whole header.
            auto it = std::find_if(s.records.begin(), s.records.end(),
                                   [&](const TDxfRecord& r) { return line && r.line == line && !r.headless; });
            if (it != s.records.end() && attempt < 1000) {
                repairs.push_back(TDxfRepair{line, HandleOf(*it), why, "record left out"});
                s.records.erase(it);
                dropped = true;
                break;
            }
        }
        if (!dropped) {
            message = why;
            return eDxfReadError;
        }
    }
    // The same document has just been read whole into a scratch database. The result is still
    // checked, because db is another database.
    OdResult res = ReadGuarded(db, doc, message);
    if (res != eOk) {
        return res;
    }
    try {
        AddStandardRecords(db, repairs);
    } catch (const OdError& e) {
        message = e.description().toUtf8();
        return e.code() == eOk ? eDxfReadError : e.code();
    }
    // Reported only now, so that the list includes the standard records just created. Each repair
    // counts as one error found and one fixed.
    for (const auto& r : repairs) {
        if (audit) {
            audit->errorsFound(1);
            std::string where = r.line ? "line " + std::to_string(r.line) : std::string("drawing");
            if (!r.handle.empty()) {
                where += ", handle " + r.handle;
            }
            audit->printError(OdString::fromUtf8(where), OdString::fromUtf8(r.what), OdString(L"readable DXF"),
                              OdString::fromUtf8(r.done));
            audit->errorsFixed(1);
        }
    }
    // What the file's records leave inconsistent is mended by the audit.
    CFixingAudit fixing(audit);
    try {
        db->auditDatabase(&fixing);
    } catch (const OdError& e) {
        message = e.description().toUtf8();
        return e.code() == eOk ? eDxfReadError : e.code();
    }
    if (audit) {
        // fixing counted for itself while its messages went to audit, so the totals are carried
        // over here.
        audit->errorsFound(fixing.numErrors());
        audit->errorsFixed(fixing.numFixes());
        audit->printInfo(L"the drawing was recovered");
    }
    if (repairsOut) {
        *repairsOut = std::move(repairs);
    }
    // The reads above were given message to write to, so it is emptied for the successful return.
    message.clear();
    return eOk;
}

}  // namespace dxf
