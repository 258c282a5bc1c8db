#include "kit/io/dxf/DxfFlatDocument.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <new>

#include "kit/io/dxf/DxfFilers.h"
#include "kit/io/dxf/DxfTextCodec.h"
#include "kit/io/dxf/DxfTokenizer.h"
#include "kit/io/dxf/DxfWorkers.h"

namespace dxf {

const TDxfGroupView* TDxfRecordView::Find(int code) const {
    for (const auto& g : groups) {
        if (g.code == code) {
            return &g;
        }
    }
    return nullptr;
}

std::string_view TDxfRecordView::Text(int code, std::string_view fallback) const {
    const TDxfGroupView* g = Find(code);
    return g && g->IsText() ? g->text : fallback;
}

std::int64_t TDxfRecordView::Integer(int code, std::int64_t fallback) const {
    const TDxfGroupView* g = Find(code);
    return g && g->IsInteger() ? g->integer : fallback;
}

const TDxfSectionView* CDxfFlatDocument::FindSection(std::string_view name) const {
    for (const auto& s : m_sections) {
        if (s.name == name) {
            return &s;
        }
    }
    return nullptr;
}

void CDxfFlatDocument::Clear() {
    m_groups.clear();
    m_records.clear();
    m_sections.clear();
    m_texts.clear();
    m_partBytes.clear();
    m_partGroups.clear();
    m_joinedGroups.clear();
    m_groupCount = 0;
    m_maxHandle = 0;
}

std::string_view CDxfFlatDocument::Keep(std::string text) {
    return m_texts.emplace_back(std::move(text));
}

std::uint64_t CDxfFlatDocument::ScanMaxHandle() const {
    std::uint64_t maxHandle = 0;
    for (const auto& r : m_records) {
        for (std::size_t i = 0; i < r.groups.size(); ++i) {
            const auto& g = r.groups[i];
            // A header variable's value ($HANDSEED: the next free handle) is no object's handle.
            if (i > 0 && r.groups[i - 1].code == 9) {
                continue;
            }
            if (std::uint64_t h = 0; g.type == EDxfValueType::kHandle && DxfParseHandle(g.text, h)) {
                maxHandle = std::max(maxHandle, h);
            }
        }
    }
    return maxHandle;
}

void CDxfFlatDocument::LinkSections(const std::vector<std::uint32_t>& sectionFirst) {
    for (std::size_t i = 0; i < m_sections.size(); ++i) {
        std::size_t end = i + 1 < m_sections.size() ? sectionFirst[i + 1] : m_records.size();
        m_sections[i].records =
            std::span<const TDxfRecordView>(m_records.data() + sectionFirst[i], end - sectionFirst[i]);
    }
}

void CDxfFlatDocument::Assign(const CDxfDocument& doc) {
    Clear();
    std::vector<std::uint32_t> recordFirst;
    std::vector<std::uint32_t> sectionFirst;
    for (const auto& s : doc.Sections()) {
        sectionFirst.push_back(static_cast<std::uint32_t>(m_records.size()));
        m_sections.push_back(TDxfSectionView{s.name, {}, s.line});
        for (const auto& r : s.records) {
            recordFirst.push_back(static_cast<std::uint32_t>(m_groups.size()));
            m_records.push_back(TDxfRecordView{r.type, r.headless, {}, r.line});
            for (const auto& g : r.groups) {
                m_groups.emplace_back(g);
            }
        }
    }
    for (std::size_t i = 0; i < m_records.size(); ++i) {
        std::size_t end = i + 1 < m_records.size() ? recordFirst[i + 1] : m_groups.size();
        m_records[i].groups =
            std::span<const TDxfGroupView>(m_groups.data() + recordFirst[i], end - recordFirst[i]);
    }
    LinkSections(sectionFirst);
    m_maxHandle = ScanMaxHandle();
    m_version = doc.Version();
    m_codePage = doc.CodePage();
    m_binary = doc.WasBinary();
    m_groupCount = doc.GroupCount();
}

namespace {

// Large ASCII files are split into parts read side by side. A part starts at a guess of where a group
// begins (where a record begins when one is near); the guess is kept only if the part before it ends
// exactly there, which makes its groups the ones a reading from the start would give. Otherwise the
// part is read again from there. A record may run on from one part into the next: long polylines and
// hatches hold tens of thousands of groups, and splitting only between records would leave one part
// with most of the file.
//
// There are more parts than threads: a thread that starts late (waking one takes tens of
// microseconds, more on a busy machine) then reads fewer of them instead of holding up the others,
// and the calling thread takes those no thread has started.
constexpr std::size_t kOnePartBytes = 128 * 1024;  // below it, waking a thread costs more than it saves
constexpr std::size_t kPartBytes = 48 * 1024;
constexpr std::size_t kPartsPerThread = 3;
constexpr std::size_t kMaxParts = 24;
// How far a part's start may move to fall on a record's start, and how many groups must read cleanly
// from a guessed start for the guess to be taken.
constexpr std::size_t kRecordSnapBytes = 4096;
constexpr std::size_t kGuessLines = 64;
constexpr int kGuessGroups = 8;

// A group with code 0 (where a record starts): what the reader of the whole file needs of it, kept
// together so that it need not look at the group itself, which another thread wrote.
enum class EZeroKind : std::uint8_t { kRecord, kSection, kEndSection, kEnd };
struct TZero {
    std::uint32_t index;  // in the part's groups
    EZeroKind kind;
    bool plain;             // its text needs no decoding
    std::size_t where;      // as read
    std::string_view text;  // the record type
};

// The groups of one part, with the line (ASCII) or byte offset (binary) of each.
struct TPart {
    std::size_t begin = 0;
    std::size_t limit = 0;  // the next part's start
    std::vector<TDxfGroupView> groups;
    std::vector<std::size_t> where;       // as read; add `shift` for the line in the file
    std::size_t shift = 0;                // lines before the part that its reading did not count
    std::deque<std::string> bytes;        // binary groups of ASCII files, decoded from hexadecimal
    std::size_t lineBase = 0;             // lines before `begin` the part was read with
    std::size_t end = 0;                  // where the part's reading stopped
    std::size_t linesEnd = 0;             // lines before `end`
    std::vector<TZero> zeros;             // groups with code 0: where records start
    std::vector<std::uint32_t> notPlain;  // text groups that need decoding
    std::uint64_t maxHandle = 0;          // the largest handle its groups name
    TDxfError error;
    bool read = false;
};

// Reads the groups of a part, leaving out comments (999), which carry nothing the drawing needs, and
// notes where records start and which text needs decoding, so that the reader of the whole file
// need not look at every group again.
void ReadPart(CDxfTokenizer& tokenizer, TPart& part, std::size_t size) {
    part.groups.clear();
    part.where.clear();
    part.bytes.clear();
    part.zeros.clear();
    part.notPlain.clear();
    part.maxHandle = 0;
    // A text group takes some fifteen bytes, a binary one about ten.
    part.groups.reserve((std::min(part.limit, size) - std::min(part.begin, size)) / 10 + 16);
    part.where.reserve(part.groups.capacity());
    const bool binary = tokenizer.IsBinary();
    TDxfGroupView g;
    while (tokenizer.Next(g)) {
        if (g.code == 999) {
            continue;
        }
        if (g.type == EDxfValueType::kBinary && !binary) {
            g.text = part.bytes.emplace_back(tokenizer.TakeBinaryBytes());  // the tokenizer reuses its buffer
        }
        auto index = static_cast<std::uint32_t>(part.groups.size());
        const std::size_t where = binary ? tokenizer.Offset() : tokenizer.Line();
        if (g.code == 0) {
            const EZeroKind kind = g.text == "SECTION"  ? EZeroKind::kSection
                                   : g.text == "ENDSEC" ? EZeroKind::kEndSection
                                   : g.text == "EOF"    ? EZeroKind::kEnd
                                                        : EZeroKind::kRecord;
            part.zeros.push_back(TZero{index, kind, DxfIsPlainText(g.text, !binary), where, g.text});
        }
        if (g.type == EDxfValueType::kString && !DxfIsPlainText(g.text, !binary)) {
            part.notPlain.push_back(index);
        } else if (std::uint64_t h = 0; g.type == EDxfValueType::kHandle && DxfParseHandle(g.text, h) &&
                                        (part.groups.empty() || part.groups.back().code != 9)) {
            // (A header variable's value, such as $HANDSEED's next free handle, names no object.)
            part.maxHandle = std::max(part.maxHandle, h);
        }
        part.groups.push_back(g);
        part.where.push_back(where);
    }
    part.error = tokenizer.Error();
    part.end = tokenizer.Position();
    part.linesEnd = tokenizer.LinesRead();
    part.read = true;
}

void ReadPartFrom(std::string_view data, TPart& part, std::size_t begin, std::size_t lineBase) {
    part.begin = begin;
    part.lineBase = lineBase;
    part.shift = 0;
    CDxfTokenizer tokenizer(data, begin, lineBase, part.limit);
    ReadPart(tokenizer, part, data.size());
}

// The start of a line "0" followed by a line that begins like a record type, after `from` and before
// `until`.
std::size_t GuessRecordStart(std::string_view data, std::size_t from, std::size_t until) {
    std::size_t pos = data.find('\n', from);
    while (pos != std::string_view::npos && pos + 1 < data.size() && pos < until) {
        std::size_t line = pos + 1;
        std::size_t eol = data.find('\n', line);
        if (eol == std::string_view::npos) {
            break;
        }
        std::string_view text = data.substr(line, eol - line);
        while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) {
            text.remove_suffix(1);
        }
        while (!text.empty() && text.front() == ' ') {
            text.remove_prefix(1);
        }
        char next = eol + 1 < data.size() ? data[eol + 1] : '\0';
        if (text == "0" && ((next >= 'A' && next <= 'Z') || next == '$')) {
            return line;
        }
        pos = eol;
    }
    return std::string_view::npos;
}

// The start of a line after `from` from which some groups read without an error: in the wrong half
// of a group, values stand where codes should, and text or decimals there are no codes.
std::size_t GuessGroupStart(std::string_view data, std::size_t from) {
    std::size_t pos = data.find('\n', from);
    for (std::size_t tried = 0; tried < kGuessLines && pos != std::string_view::npos && pos + 1 < data.size();
         ++tried) {
        CDxfTokenizer probe(data, pos + 1, 0, SIZE_MAX);
        TDxfGroupView g;
        int read = 0;
        while (read < kGuessGroups && probe.Next(g)) {
            ++read;
        }
        if (!probe.Error()) {
            return pos + 1;
        }
        pos = data.find('\n', pos + 1);
    }
    return std::string_view::npos;
}

std::size_t GuessPartStart(std::string_view data, std::size_t from) {
    std::size_t record = GuessRecordStart(data, from, from + kRecordSnapBytes);
    return record != std::string_view::npos ? record : GuessGroupStart(data, from);
}

// The tokens of the whole file, part after part, ending with the first part that failed.
std::vector<TPart> ReadParts(std::string_view data, std::size_t requested) {
    std::vector<TPart> parts(1);
    CDxfTokenizer first(data);
    std::size_t count = requested;
    if (count == 0) {
        const std::size_t threads = CDxfWorkers::Instance().Width();
        count = data.size() < kOnePartBytes || threads < 2
                    ? 1
                    : std::min<std::size_t>({kMaxParts, data.size() / kPartBytes, kPartsPerThread * threads});
    }
    count = first.IsBinary() ? 1 : std::max<std::size_t>(1, count);
    std::vector<std::size_t> starts{first.Position()};
    const double share = static_cast<double>(data.size()) / static_cast<double>(count);
    for (std::size_t k = 1; k < count; ++k) {
        std::size_t s = GuessPartStart(data, static_cast<std::size_t>(share * static_cast<double>(k)));
        if (s != std::string_view::npos && s > starts.back()) {
            starts.push_back(s);
        }
    }
    parts.resize(starts.size());
    for (std::size_t k = 0; k < parts.size(); ++k) {
        parts[k].begin = starts[k];
        parts[k].limit = k + 1 < starts.size() ? starts[k + 1] : SIZE_MAX;
    }
    std::vector<std::function<void()>> jobs;
    jobs.push_back([&] {
        CDxfTokenizer tokenizer(data, first.Position(), 0, parts[0].limit);
        ReadPart(first.IsBinary() ? first : tokenizer, parts[0], data.size());
    });
    for (std::size_t k = 1; k < parts.size(); ++k) {
        jobs.push_back([&data, &part = parts[k]] { ReadPartFrom(data, part, part.begin, 0); });
    }
    if (jobs.size() == 1) {
        jobs.front()();  // small files start no thread
    } else {
        CDxfWorkers::Instance().RunAll(jobs);
    }
    // Keep the parts the one before ends exactly at; read the others again from where it ends, with
    // the right line numbers.
    for (std::size_t k = 1; k < parts.size(); ++k) {
        const TPart& before = parts[k - 1];
        if (before.error || before.end >= data.size()) {
            parts.resize(k);
            break;
        }
        TPart& part = parts[k];
        if (!part.read || part.begin != before.end || part.error) {
            ReadPartFrom(data, part, before.end, before.linesEnd);
        } else {
            // Read as if nothing came before: its lines are shifted where they are asked for.
            part.shift = before.linesEnd;
            part.linesEnd += before.linesEnd;
            part.lineBase = before.linesEnd;
        }
    }
    return parts;
}

// The byte offset of the start of an ASCII line (1-based), for error reports.
std::size_t OffsetOfLine(std::string_view data, std::size_t line) {
    std::size_t pos = data.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    for (std::size_t l = 1; l < line && pos < data.size(); ++l) {
        std::size_t nl = data.find('\n', pos);
        pos = nl == std::string_view::npos ? data.size() : nl + 1;
    }
    return pos;
}

}  // namespace

bool CDxfFlatDocument::Read(std::string_view data, TDxfError& error, std::size_t partCount) {
    Clear();
    error = TDxfError();
    m_binary = data.substr(0, kDxfBinarySentinel.size()) == kDxfBinarySentinel;
    std::vector<TPart> parts = ReadParts(data, partCount);
    const TDxfError streamError = parts.back().error;
    std::vector<TPart*> live;  // the parts that hold groups, in file order
    std::size_t total = 0;
    for (auto& p : parts) {
        if (!p.groups.empty()) {
            live.push_back(&p);
            total += p.groups.size();
        }
    }
    m_records.reserve(total / 8 + 16);
    // The records whose type is text to decode, with its group.
    std::vector<std::pair<std::size_t, const TDxfGroupView*>> typesToDecode;
    std::vector<const TDxfGroupView*> nameGroups;  // the name group of each section
    std::vector<std::uint32_t> sectionFirst;

    // A position in the stream of groups; past the end when `part` reaches live.size(). `zero` is the
    // first of the part's zeros at or after `index`.
    struct TCursor {
        std::size_t part = 0;
        std::size_t index = 0;
        std::size_t zero = 0;
    };
    std::vector<std::size_t> partStart(live.size(), 0);  // groups before each part
    for (std::size_t k = 1; k < live.size(); ++k) {
        partStart[k] = partStart[k - 1] + live[k - 1]->groups.size();
    }
    auto atEnd = [&](const TCursor& c) { return c.part >= live.size(); };
    auto at = [&](const TCursor& c) -> const TDxfGroupView& { return live[c.part]->groups[c.index]; };
    auto whereOf = [&](const TCursor& c) { return live[c.part]->where[c.index] + live[c.part]->shift; };
    auto step = [&](TCursor& c) {
        if (++c.index >= live[c.part]->groups.size()) {
            ++c.part;
            c.index = 0;
            c.zero = 0;
        } else if (const auto& zeros = live[c.part]->zeros;
                   c.zero < zeros.size() && zeros[c.zero].index < c.index) {
            ++c.zero;
        }
    };
    // The zero `c` is at, or null.
    auto zeroAt = [&](const TCursor& c) -> const TZero* {
        const auto& zeros = live[c.part]->zeros;
        return c.zero < zeros.size() && zeros[c.zero].index == c.index ? &zeros[c.zero] : nullptr;
    };
    // The first group with code 0 after `c`, or the end.
    auto nextZero = [&](TCursor& c) {
        const auto& zeros = live[c.part]->zeros;
        std::size_t z = c.zero;
        if (z < zeros.size() && zeros[z].index <= c.index) {
            ++z;
        }
        if (z < zeros.size()) {
            c.index = zeros[z].index;
            c.zero = z;
            return;
        }
        c.index = 0;
        c.zero = 0;
        for (++c.part; c.part < live.size(); ++c.part) {
            if (!live[c.part]->zeros.empty()) {
                c.index = live[c.part]->zeros.front().index;
                return;
            }
        }
    };
    // A record that runs on into the next part has its groups copied together (see JoinRecords).
    struct TJoin {
        std::size_t record;
        TCursor from;
        TCursor to;
    };
    std::vector<TJoin> joins;
    // The groups from `from` up to the group `to` points at.
    auto span = [&](const TCursor& from, const TCursor& to) {
        const auto& groups = live[from.part]->groups;
        if (to.part == from.part || (to.part == from.part + 1 && to.index == 0)) {
            std::size_t end = to.part == from.part ? to.index : groups.size();
            return std::span<const TDxfGroupView>(groups.data() + from.index, end - from.index);
        }
        joins.push_back(TJoin{m_records.size() - 1, from, to});
        return std::span<const TDxfGroupView>();
    };
    // Copies the groups of the records that run on into the next part, a job for the groups of each part,
    // or with `decodedOnly` only the text of their groups that was decoded since.
    std::vector<TDxfGroupView*> joined;
    auto joinRecords = [&](bool decodedOnly) {
        std::vector<std::function<void()>> copies;
        for (std::size_t j = 0; j < joins.size(); ++j) {
            const TCursor& to = joins[j].to;
            auto eachPart = [&](auto&& with) {
                std::size_t offset = 0;  // of the part's first group in the copy
                for (TCursor c = joins[j].from; c.part <= to.part && c.part < live.size();
                     ++c.part, c.index = 0) {
                    const TPart& part = *live[c.part];
                    const std::size_t end = c.part == to.part ? to.index : part.groups.size();
                    with(part, c.index, end, offset);
                    offset += end - c.index;
                }
                return offset;
            };
            if (decodedOnly) {
                eachPart([&](const TPart& part, std::size_t begin, std::size_t end, std::size_t offset) {
                    auto i = std::lower_bound(part.notPlain.begin(), part.notPlain.end(), begin);
                    for (; i != part.notPlain.end() && *i < end; ++i) {
                        joined[j][offset + *i - begin].text = part.groups[*i].text;
                    }
                });
                continue;
            }
            const std::size_t size = eachPart([](const TPart&, std::size_t, std::size_t, std::size_t) {});
            TDxfGroupView* copy = m_joinedGroups
                                      .emplace_back(static_cast<TDxfGroupView*>(::operator new(
                                          std::max<std::size_t>(size, 1) * sizeof(TDxfGroupView))))
                                      .get();
            joined.push_back(copy);
            eachPart([&](const TPart& part, std::size_t begin, std::size_t end, std::size_t offset) {
                const TDxfGroupView* from = part.groups.data();
                copies.push_back([from, begin, end, to = copy + offset] {
                    std::uninitialized_copy(from + begin, from + end, to);
                });
            });
            m_records[joins[j].record].groups = std::span<const TDxfGroupView>(copy, size);
        }
        if (copies.size() == 1) {
            copies.front()();
        } else if (!copies.empty()) {
            CDxfWorkers::Instance().RunAll(copies);
        }
    };
    // Failures name the group read last: at the end of the data, the last group of the file.
    std::size_t where = 0;
    auto whereText = [&]() {
        return m_binary ? "byte offset " + std::to_string(where) : "line " + std::to_string(where);
    };
    auto fail = [&](EDxfStatus status, const std::string& message) {
        error.status = status;
        error.line = m_binary ? 0 : where;
        error.offset = m_binary ? where : OffsetOfLine(data, where);
        error.message = whereText() + ": " + message;
        Clear();
        return false;
    };
    auto failEnd = [&](const std::string& what) {
        if (streamError) {
            error = streamError;
            Clear();
            return false;
        }
        where = live.back()->where.back() + live.back()->shift;
        return fail(EDxfStatus::kTruncated, "the file ends " + what);
    };

    TCursor c;
    if (atEnd(c)) {
        if (streamError && streamError.status != EDxfStatus::kTruncated) {
            error = streamError;
            error.status = EDxfStatus::kNotDxf;
            error.message = "not a DXF file (" + error.message + ")";
            return false;
        }
        error.status = data.empty() ? EDxfStatus::kNotDxf : EDxfStatus::kTruncated;
        error.message =
            data.empty() ? "not a DXF file: the file is empty" : "the file ends before its first section";
        error.line = 1;
        return false;
    }
    if (!at(c).Is(0, "SECTION")) {
        where = whereOf(c);
        error.status = EDxfStatus::kNotDxf;
        error.line = m_binary ? 0 : where;
        error.offset = m_binary ? where : OffsetOfLine(data, where);
        error.message = whereText() + ": not a DXF file (it does not start with a SECTION)";
        return false;
    }

    bool sawEof = false;
    while (!sawEof) {
        // at a 0/SECTION group
        std::size_t sectionLine = whereOf(c);
        step(c);
        if (atEnd(c)) {
            return failEnd("inside a section start");
        }
        const TDxfGroupView& name = at(c);
        where = whereOf(c);
        if (name.code != 2 || !name.IsText()) {
            return fail(EDxfStatus::kBadStructure, "a SECTION must be followed by its name (group code 2)");
        }
        std::string_view sectionName = name.text;
        sectionFirst.push_back(static_cast<std::uint32_t>(m_records.size()));
        m_sections.push_back(TDxfSectionView{sectionName, {}, sectionLine});
        nameGroups.push_back(&name);
        step(c);
        if (atEnd(c)) {
            return failEnd("inside section " + std::string(sectionName));
        }
        bool ended = false;
        while (!atEnd(c)) {
            TCursor from = c;
            if (const TZero* zero = zeroAt(c)) {
                where = zero->where + live[c.part]->shift;
                if (zero->kind == EZeroKind::kEndSection) {
                    ended = true;
                    break;
                }
                if (zero->kind != EZeroKind::kRecord) {
                    return fail(EDxfStatus::kBadStructure, "section " + std::string(sectionName) +
                                                               " has no ENDSEC before " +
                                                               std::string(at(c).text));
                }
                if (!zero->plain) {
                    typesToDecode.emplace_back(m_records.size(), &at(c));
                }
                step(from);  // the record's groups follow its 0-group
                nextZero(c);
                m_records.push_back(TDxfRecordView{zero->text, false, {}, where});
            } else {
                where = whereOf(c);
                nextZero(c);
                m_records.push_back(TDxfRecordView{{}, true, {}, where});
            }
            m_records.back().groups = atEnd(from) ? std::span<const TDxfGroupView>() : span(from, c);
        }
        if (!ended) {
            return failEnd("inside section " + std::string(sectionName) + " (no ENDSEC)");
        }
        step(c);
        if (atEnd(c)) {
            return failEnd("after section " + std::string(sectionName) + " (no EOF)");
        }
        where = whereOf(c);
        if (at(c).Is(0, "EOF")) {
            sawEof = true;
            m_groupCount = partStart[c.part] + c.index + 1;
            // The parts' handles are those of the records unless groups follow the end of the file.
            if (m_groupCount == total) {
                for (const auto* p : live) {
                    m_maxHandle = std::max(m_maxHandle, p->maxHandle);
                }
            } else {
                m_maxHandle = ScanMaxHandle();
            }
        } else if (!at(c).Is(0, "SECTION")) {
            return fail(EDxfStatus::kBadStructure, "expected SECTION or EOF after ENDSEC");
        }
    }
    for (auto& p : parts) {
        if (!p.bytes.empty()) {
            m_partBytes.push_back(std::move(p.bytes));  // the groups point into these
        }
    }
    joinRecords(false);
    LinkSections(sectionFirst);
    DetectVersionAndCodePage();
    // Text in the file's code page (or with escapes) to UTF-8; record types and section names are the
    // text of their groups.
    CDxfTextCodec codec(m_version >= EDxfVersion::k2007, m_codePage, !m_binary);
    bool decoded = false;
    for (auto* p : live) {
        for (auto i : p->notPlain) {
            p->groups[i].text = Keep(codec.Decode(p->groups[i].text));
            decoded = true;
        }
    }
    if (decoded) {
        joinRecords(true);
    }
    for (const auto& [record, group] : typesToDecode) {
        m_records[record].type = group->text;
    }
    for (std::size_t i = 0; i < m_sections.size(); ++i) {
        m_sections[i].name = nameGroups[i]->text;
    }
    for (auto* p : live) {
        m_partGroups.push_back(std::move(p->groups));  // the records' spans point into these
    }
    return true;
}

void CDxfFlatDocument::DetectVersionAndCodePage() {
    // Version and code page come from the header; text of files before 2007 is in the code page.
    m_version = EDxfVersion::kR12;
    m_codePage = "ANSI_1252";
    const TDxfRecordView* header = nullptr;
    if (const TDxfSectionView* s = FindSection("HEADER");
        s && !s->records.empty() && s->records.front().headless) {
        header = &s->records.front();
    }
    // The first value after the 9-group naming a variable.
    auto variable = [&](std::string_view name) -> const TDxfGroupView* {
        if (!header) {
            return nullptr;
        }
        const auto& groups = header->groups;
        for (std::size_t i = 0; i < groups.size(); ++i) {
            if (groups[i].code == 9 && groups[i].IsText() && groups[i].text == name) {
                return i + 1 < groups.size() && groups[i + 1].code != 9 ? &groups[i + 1] : nullptr;
            }
        }
        return nullptr;
    };
    bool haveVersion = false;
    if (const TDxfGroupView* v = variable("$ACADVER"); v && v->IsText()) {
        haveVersion = DxfVersionFromName(v->text, m_version);
        if (!haveVersion) {
            // Newer versions keep the 2018 layout so far; older unknown ones are read as R12.
            haveVersion = true;
            m_version = v->text > "AC1032" ? EDxfVersion::k2018 : EDxfVersion::kR12;
        }
    }
    if (!haveVersion) {
        // Minimal files have no header; the subclass markers of R13 and later tell the two layouts apart.
        for (const auto& r : m_records) {
            if (r.Find(100)) {
                m_version = EDxfVersion::k2000;
                break;
            }
        }
    }
    if (const TDxfGroupView* v = variable("$DWGCODEPAGE"); v && v->IsText()) {
        m_codePage = std::string(v->text);
    }
}

}  // namespace dxf
