#include "kit/io/dxf/DxfFlatDocument.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <type_traits>
#include <unordered_map>

#include "kit/io/dxf/DxfFilers.h"
#include "kit/io/dxf/DxfTextCodec.h"
#include "kit/io/dxf/DxfTokenizer.h"
#include "kit/io/dxf/DxfWorkers.h"
#include "kit/runtime/OdError.h"

namespace dxf {

namespace {

constexpr const char* kChangedWhileRead = "the file changed or went away while it was read";

}  // namespace

const TDxfSectionView* CDxfFlatDocument::FindSection(std::string_view name) const {
    for (const auto& s : m_sections) {
        if (s.name == name) {
            return &s;
        }
    }
    return nullptr;
}

CDxfFlatDocument::~CDxfFlatDocument() {
    try {
        FinishAhead(false);
    } catch (...) {
        // Dropped with the document: whoever failed first has told.
    }
}

void CDxfFlatDocument::Clear() {
    FinishAhead(false);
    m_data = {};
    m_groups.clear();
    m_records.clear();
    m_bytes.clear();
    m_sections.clear();
    m_deferredSection = SIZE_MAX;
    ClearDeferred();
    m_types.clear();
    m_deferredAt = 0;
    m_stores.clear();
    m_partGroups.clear();
    m_partToDecode.clear();
    m_joinedGroups.clear();
    m_loadedRecords.clear();
    m_loaded.clear();
    m_loadedFirst = m_loadedEnd = 0;
    m_aheadRecords.clear();
    m_aheadBytes.clear();
    m_ahead.clear();
    m_aheadFirst = m_aheadEnd = 0;
    m_texts.Clear();
    m_keptTexts.clear();
    m_spareGroupPages.clear();
    m_fetch = nullptr;
    m_groupCount = 0;
    m_maxHandle = 0;
}

std::string_view CDxfTextStore::Keep(std::string_view bytes) {
    if (bytes.empty()) {
        return std::string_view("", 0);
    }
    // A value of a quarter block or more has a block of its own, so that blocks are not left mostly
    // empty; the block being filled stays the last.
    if (bytes.size() >= kBlockBytes / 4) {
        auto own = std::make_unique_for_overwrite<char[]>(bytes.size());
        std::memcpy(own.get(), bytes.data(), bytes.size());
        const std::string_view kept(own.get(), bytes.size());
        m_blocks.insert(m_blocks.empty() || m_left == 0 ? m_blocks.end() : m_blocks.end() - 1, std::move(own));
        return kept;
    }
    if (bytes.size() > m_left) {
        m_blocks.push_back(std::make_unique_for_overwrite<char[]>(kBlockBytes));
        m_next = m_blocks.back().get();
        m_left = kBlockBytes;
    }
    std::memcpy(m_next, bytes.data(), bytes.size());
    const std::string_view kept(m_next, bytes.size());
    m_next += bytes.size();
    m_left -= bytes.size();
    return kept;
}

void CDxfTextStore::Clear() {
    m_blocks.clear();
    m_left = 0;
    m_next = nullptr;
}

static_assert(std::is_trivially_copyable_v<TDxfGroupView> && std::is_trivially_destructible_v<TDxfGroupView>);

void CDxfGroupArray::Reserve(std::size_t capacity) {
    if (capacity <= m_capacity) {
        return;
    }
    auto* more = static_cast<TDxfGroupView*>(::operator new(capacity * sizeof(TDxfGroupView)));
    if (m_size > 0) {
        std::memcpy(static_cast<void*>(more), m_data, m_size * sizeof(TDxfGroupView));
    }
    ::operator delete(m_data);
    m_data = more;
    m_capacity = capacity;
}

void CDxfGroupArray::Clear() {
    ::operator delete(m_data);
    m_data = nullptr;
    m_size = m_capacity = 0;
}

std::string_view CDxfFlatDocument::Keep(std::string text) {
    return m_texts.Keep(text);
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
//
// The parts keep only what the sections and records are found by; the records' groups are read
// again from where each record starts, once its section is known (see ReadGroups).
//
// A file of less than kOnePartBytes is read in one part: one thread reads half a megabyte in some
// 0.2 ms, which waking threads and joining their parts took as long as on a busy machine. Above it,
// files whose reals carry all their digits (read at a third of that speed) already gain from parts.
constexpr std::size_t kOnePartBytes = 640 * 1024;
constexpr std::size_t kPartBytes = 48 * 1024;
constexpr std::size_t kPartsPerThread = 3;
constexpr std::size_t kMaxParts = 24;
// How far a part's start may move to fall on a record's start, and how many groups must read cleanly
// from a guessed start for the guess to be taken.
constexpr std::size_t kRecordSnapBytes = 4096;
constexpr std::size_t kGuessLines = 64;
constexpr int kGuessGroups = 8;
// The groups a part keeps from its start: a section's name and first group may open the next part.
constexpr std::uint32_t kKeptAtStart = 3;
// The most groups one run of the tokenizer reads (CDxfTokenizer::NextRun).
constexpr std::size_t kRunGroups = 256;
// Records whose groups are read again together on one thread, by the bytes they span.
constexpr std::size_t kGroupJobBytes = 256 * 1024;
// A file fetched as it is read is first read a window at a time, with the bytes after it that the
// last part's last group may run on into; a guessed part start looks at the bytes after it.
constexpr std::size_t kWindows = 8;
constexpr std::size_t kMinWindowBytes = 2u << 20;
constexpr std::size_t kWindowTail = 256 * 1024;
constexpr std::size_t kGuessBytes = 16 * 1024;
// Files up to this size, when all their bytes are at hand, are tokenised once: their parts keep every
// group, some three times the file's size, for the records to take. Larger ones read their records'
// groups again a stretch at a time, so that a large drawing's groups are never all held at once.
constexpr std::size_t kOnePassBytes = 8u << 20;

// A group with code 0 (where a record starts): what the reader of the whole file needs of it, kept
// together so that it need not look at the group itself, which another thread read.
enum class EZeroKind : std::uint8_t { kRecord, kSection, kEndSection, kEnd };
struct TZero {
    std::uint32_t index;  // among the part's groups
    EZeroKind kind;
    bool plain;             // its text needs no decoding
    std::size_t where;      // as read
    std::size_t start;      // the byte its code starts at
    std::size_t after;      // the byte the group after it starts at: the record's groups
    std::string_view text;  // the record type
};

// A group the reader of the whole file looks at: the first ones of a part and those after a section's
// start or end.
struct TKept {
    std::uint32_t index;
    std::size_t where;
    std::size_t start;
    TDxfGroupView group;
};

// What one part holds of its groups, with the line (ASCII) or byte offset (binary) of each kept.
struct TPart {
    std::size_t begin = 0;
    std::size_t limit = 0;             // the next part's start
    std::uint32_t count = 0;           // groups other than comments
    std::size_t lastWhere = 0;         // of its last group, as read
    std::size_t shift = 0;             // lines before the part that its reading did not count
    CDxfTextStore bytes;               // binary groups kept of ASCII files, decoded from hexadecimal
    std::size_t lineBase = 0;          // lines before `begin` the part was read with
    std::size_t end = 0;               // where the part's reading stopped
    std::size_t linesEnd = 0;          // lines before `end`
    std::vector<TZero> zeros;          // groups with code 0: where records start
    std::vector<TKept> kept;           // by index
    std::uint64_t maxHandle = 0;       // the largest handle its groups name
    std::uint64_t maxHandleToEnd = 0;  // the same up to its first EOF
    bool sawEnd = false;
    // Whether the part keeps all its groups: a file read whole whose groups the records then take
    // from here instead of from a second reading.
    bool keepAll = false;
    CDxfGroupArray groups;  // then, all of them but comments
    // The strings of `groups` that are not plain text, by index: the part's threads look, so that
    // decoding the text of the whole file, which needs the header read first, goes to those alone.
    std::vector<std::uint32_t> toDecode;
    TDxfError error;
    bool read = false;
};

// The byte a group starts at that follows the group starting at `start`, of the two lines every group
// of a run takes.
std::size_t AfterGroup(std::string_view data, std::size_t start) {
    const std::size_t valueLine = data.find('\n', start) + 1;
    return data.find('\n', valueLine) + 1;
}

// Reads the groups of a part, leaving out comments (999), which carry nothing the drawing needs, and
// notes where records start and the handles named, so that the reader of the whole file need not
// look at every group again. Most groups come in runs (CDxfTokenizer::NextRun), whose notes alone are
// looked at again; the others one at a time.
void ReadPart(CDxfTokenizer& tokenizer, std::string_view data, TPart& part) {
    part.count = 0;
    part.bytes.Clear();
    part.zeros.clear();
    part.kept.clear();
    part.maxHandle = 0;
    part.maxHandleToEnd = 0;
    part.sawEnd = false;
    part.groups.Clear();
    part.toDecode.clear();
    if (part.keepAll) {
        // About one group in fourteen bytes in the files of CAD programs.
        part.groups.Reserve((std::min(part.limit, tokenizer.Size()) - tokenizer.Position()) / 12 + kRunGroups);
    }
    const bool binary = tokenizer.IsBinary();
    int follow = 0;  // groups still to keep after a section's start or end
    bool afterVariable = false;
    // A record's start: a section's start or end has the groups after it kept.
    auto addZero = [&](std::uint32_t index, std::string_view text, bool plain, std::size_t where, std::size_t start,
                       std::size_t after) {
        const EZeroKind kind = text == "SECTION"  ? EZeroKind::kSection
                               : text == "ENDSEC" ? EZeroKind::kEndSection
                               : text == "EOF"    ? EZeroKind::kEnd
                                                  : EZeroKind::kRecord;
        part.zeros.push_back(TZero{index, kind, plain, where, start, after, text});
        follow = kind == EZeroKind::kSection ? 2 : kind == EZeroKind::kEndSection ? 1 : 0;
        if (kind == EZeroKind::kEnd && !part.sawEnd) {
            part.sawEnd = true;
            part.maxHandleToEnd = part.maxHandle;
        }
    };
    // (A header variable's value, such as $HANDSEED's next free handle, names no object.)
    auto addHandle = [&](std::string_view text) {
        if (std::uint64_t h = 0; !afterVariable && DxfParseHandle(text, h)) {
            part.maxHandle = std::max(part.maxHandle, h);
        }
    };
    // One group read by Next.
    auto addOne = [&](TDxfGroupView g, std::size_t start) {
        const std::uint32_t index = part.count++;
        const std::size_t where = binary ? tokenizer.Offset() : tokenizer.Line();
        const bool keep = index < kKeptAtStart || follow > 0;
        follow = std::max(0, follow - 1);
        if (g.code == 0) {
            addZero(index, g.text, tokenizer.TextKnownPlain() || DxfIsPlainText(g.text), where, start,
                    tokenizer.Position());
        }
        if ((keep || part.keepAll) && g.type == EDxfValueType::kBinary && !binary) {
            g.text = part.bytes.Keep(tokenizer.BinaryBytes());  // the tokenizer reuses its buffer
        }
        if (keep) {
            part.kept.push_back(TKept{index, where, start, g});
        }
        if (part.keepAll) {
            if (g.type == EDxfValueType::kString && !tokenizer.TextKnownPlain() && !DxfIsPlainText(g.text)) {
                part.toDecode.push_back(static_cast<std::uint32_t>(part.groups.size()));
            }
            part.groups.Push(g);
        }
        if (g.type == EDxfValueType::kHandle) {
            addHandle(g.text);
        }
        afterVariable = g.code == 9;
        part.lastWhere = where;
    };
    // The groups of a run, looked at where noted and where kept after a section's start or end.
    std::array<TDxfRunNote, kRunGroups> notes;
    std::unique_ptr<TDxfGroupView[]> scratch;  // a run's groups where they are not kept
    auto addRun = [&](const TDxfGroupView* run, std::size_t n, std::size_t noted, std::size_t linesBefore) {
        const std::uint32_t first = part.count;
        const std::size_t firstGroup = part.groups.size();
        std::size_t k = 0;          // the next note
        std::size_t j = 0;          // the group looked at
        std::size_t nextStart = 0;  // where group j starts, when the one before it was looked at
        for (;;) {
            if (follow == 0) {
                if (k == noted) {
                    break;
                }
                j = notes[k].index;
            }
            if (j >= n) {
                break;
            }
            const TDxfGroupView& g = run[j];
            const TDxfRunNote* note = k < noted && notes[k].index == j ? &notes[k] : nullptr;
            const std::uint32_t index = first + static_cast<std::uint32_t>(j);
            const std::size_t where = linesBefore + 2 * j + 1;
            const std::size_t start = note ? note->start : nextStart;
            const std::size_t after = note ? note->after : AfterGroup(data, start);
            const bool keep = follow > 0;
            follow = std::max(0, follow - 1);
            afterVariable = j > 0 ? run[j - 1].code == 9 : afterVariable;
            if (note && (note->what & kDxfRunRecord) != 0) {
                addZero(index, g.text, (note->what & kDxfRunToDecode) == 0, where, start, after);
            }
            if (keep) {
                part.kept.push_back(TKept{index, where, start, g});
            }
            if (note && (note->what & kDxfRunHandle) != 0) {
                addHandle(g.text);
            }
            if (note && (note->what & kDxfRunToDecode) != 0 && part.keepAll) {
                part.toDecode.push_back(static_cast<std::uint32_t>(firstGroup + j));
            }
            k += note ? 1 : 0;
            nextStart = after;
            ++j;
        }
        part.count += static_cast<std::uint32_t>(n);
        afterVariable = run[n - 1].code == 9;
        part.lastWhere = linesBefore + 2 * n - 1;
        if (part.keepAll) {
            part.groups.Grow(n);
        }
    };
    for (;;) {
        if (!binary && part.count >= kKeptAtStart && follow == 0) {
            TDxfGroupView* out = nullptr;
            if (part.keepAll) {
                out = part.groups.Room(kRunGroups);
            } else {
                if (!scratch) {
                    scratch = std::make_unique_for_overwrite<TDxfGroupView[]>(kRunGroups);
                }
                out = scratch.get();
            }
            const std::size_t linesBefore = tokenizer.LinesRead();
            std::size_t noted = 0;
            if (const std::size_t n = tokenizer.NextRun(out, kRunGroups, notes.data(), noted); n > 0) {
                addRun(out, n, noted, linesBefore);
                continue;
            }
        }
        TDxfGroupView g;
        const std::size_t start = tokenizer.Position();
        if (!tokenizer.Next(g)) {
            break;
        }
        if (g.code != 999) {
            addOne(g, start);
        }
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
    ReadPart(tokenizer, data, part);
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

// Copies what the reader of the whole file looks at in a part's groups out of the data (each record
// type once), for a file whose window goes back once its parts are read.
void KeepTexts(TPart& part) {
    std::vector<std::string_view> types;
    std::string_view last;
    for (auto& z : part.zeros) {
        if (z.text != last || last.data() == nullptr) {
            auto found = std::find(types.begin(), types.end(), z.text);
            last = found != types.end() ? *found : types.emplace_back(part.bytes.Keep(z.text));
        }
        z.text = last;
    }
    for (auto& k : part.kept) {
        // (The bytes of binary groups are the part's already.)
        if (k.group.type != EDxfValueType::kBinary && !k.group.text.empty()) {
            k.group.text = part.bytes.Keep(k.group.text);
        }
    }
}

// Whether a part read from a window fetched up to `fetched` may have looked past it: it failed, or its
// last group ran on close to the window's end.
bool MayHaveLookedPast(const TPart& part, std::size_t fetched, std::size_t size) {
    return fetched < size && (part.error || part.end + kWindowTail / 2 > fetched);
}

// Jobs that fetch bytes [from, to) side by side, setting `failed` when a part could not be had.
void AddFetchJobs(const TDxfFetch& fetch, std::size_t from, std::size_t to, std::atomic<bool>& failed,
                  std::vector<std::function<void()>>& jobs) {
    constexpr std::size_t kFetchJobBytes = 1u << 20;
    if (from >= to) {
        return;
    }
    const std::size_t width = CDxfWorkers::Instance().Width();
    const std::size_t count = std::clamp<std::size_t>((to - from) / kFetchJobBytes, 1, width);
    const std::size_t step = (to - from + count - 1) / count;
    for (std::size_t at = from; at < to; at += step) {
        jobs.push_back([&fetch, &failed, at, end = std::min(to, at + step)] {
            if (!fetch(at, end)) {
                failed = true;
            }
        });
    }
}

void RunJobs(std::vector<std::function<void()>>& jobs) {
    if (jobs.size() == 1) {
        jobs.front()();  // small files start no thread
    } else if (!jobs.empty()) {
        CDxfWorkers::Instance().RunAll(jobs);
    }
}

// The tokens of the whole file, part after part, ending with the first part that failed. With
// `fetch`, a large ASCII file is read a window of parts at a time: each window is fetched, its parts
// read and checked against each other, what the walk over them needs copied out, and its bytes handed
// back (`release`). A window whose reading may have looked past what was fetched (a part that failed,
// a group running on into the next window) is read again with the rest of the file fetched, as a
// reading of the whole file at once. With `mayKeepAll`, the parts of a file read whole and small
// enough keep all their groups (TPart::keepAll). `unfetched` tells a fetch that failed (the parts are
// then empty); `whole`, that all of the file was fetched at the start and none of it handed back.
std::vector<TPart> ReadParts(std::string_view data, std::size_t requested, const TDxfFetch& fetch,
                             const TDxfRelease& release, bool mayKeepAll, bool& unfetched, bool& whole) {
    std::atomic<bool> failed{false};
    auto get = [&](std::size_t from, std::size_t to) {
        std::vector<std::function<void()>> jobs;
        AddFetchJobs(fetch, from, std::min(to, data.size()), failed, jobs);
        RunJobs(jobs);
        unfetched = failed;
        return !unfetched;
    };
    if (fetch && !get(0, kGuessBytes)) {
        return {};
    }
    const bool binary = data.substr(0, kDxfBinarySentinel.size()) == kDxfBinarySentinel;
    const std::size_t windowBytes = std::max(kMinWindowBytes, data.size() / kWindows);
    bool windowed = fetch && !binary && data.size() > 2 * windowBytes;
    if (fetch && !windowed && !get(0, data.size())) {
        return {};
    }
    whole = !windowed;
    const bool keepAll = mayKeepAll && whole && data.size() <= kOnePassBytes;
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
    if (windowed) {
        count *= (data.size() + windowBytes - 1) / windowBytes;  // as many in each window
    }
    std::vector<std::size_t> starts{first.Position()};
    const double share = static_cast<double>(data.size()) / static_cast<double>(count);
    for (std::size_t k = 1; k < count; ++k) {
        const auto guess = static_cast<std::size_t>(share * static_cast<double>(k));
        if (windowed && !get(guess, guess + kGuessBytes)) {
            return {};
        }
        std::size_t s = GuessPartStart(data, guess);
        if (s != std::string_view::npos && s > starts.back()) {
            starts.push_back(s);
        }
    }
    if (windowed && release) {
        // The bytes the guesses looked at come again with their windows.
        for (std::size_t k = 1; k < count; ++k) {
            const auto guess = static_cast<std::size_t>(share * static_cast<double>(k));
            release(std::max(guess, kGuessBytes), std::min(data.size(), guess + kGuessBytes));
        }
    }
    parts.resize(starts.size());
    for (std::size_t k = 0; k < parts.size(); ++k) {
        parts[k].begin = starts[k];
        parts[k].limit = k + 1 < starts.size() ? starts[k + 1] : SIZE_MAX;
        parts[k].keepAll = keepAll;
    }
    // The window after part `a`'s: its first part.
    auto windowAfter = [&](std::size_t a) {
        std::size_t b = a + 1;
        while (b < parts.size() && (!windowed || parts[b].begin < parts[a].begin + windowBytes)) {
            ++b;
        }
        return b;
    };
    // The bytes fetched from a window's start on: the next window's come in while this one's parts
    // are read.
    std::size_t fetchedTo = 0;
    for (std::size_t a = 0; a < parts.size();) {
        // The window: the parts that start within windowBytes of its first, or all that are left.
        std::size_t b = windowAfter(a);
        const std::size_t windowBegin = parts[a].begin;
        const std::size_t windowEnd = b < parts.size() ? parts[b].begin : data.size();
        const std::size_t fetched = windowed ? std::min(data.size(), windowEnd + kWindowTail) : data.size();
        if (windowed && fetchedTo < fetched && !get(std::max(windowBegin, fetchedTo), fetched)) {
            return {};
        }
        std::vector<std::function<void()>> jobs;
        if (windowed && b < parts.size()) {
            const std::size_t next = windowAfter(b);
            const std::size_t nextEnd = next < parts.size() ? parts[next].begin : data.size();
            fetchedTo = std::min(data.size(), nextEnd + kWindowTail);
            AddFetchJobs(fetch, fetched, fetchedTo, failed, jobs);
        }
        for (std::size_t k = a; k < b; ++k) {
            if (k == 0) {
                jobs.push_back([&] {
                    CDxfTokenizer tokenizer(data, first.Position(), 0, parts[0].limit);
                    ReadPart(first.IsBinary() ? first : tokenizer, data, parts[0]);
                    if (windowed) {
                        KeepTexts(parts[0]);
                    }
                });
            } else {
                jobs.push_back([&data, &part = parts[k], windowed] {
                    ReadPartFrom(data, part, part.begin, 0);
                    if (windowed) {
                        KeepTexts(part);
                    }
                });
            }
        }
        RunJobs(jobs);
        if (failed) {
            unfetched = true;
            return {};
        }
        // Keep the parts the one before ends exactly at; read the others again from where it ends,
        // with the right line numbers.
        bool last = false;
        bool again = false;
        for (std::size_t k = std::max<std::size_t>(a, 1); k < b; ++k) {
            const TPart& before = parts[k - 1];
            if (windowed && MayHaveLookedPast(before, fetched, data.size())) {
                again = true;
                break;
            }
            if (before.error || before.end >= data.size()) {
                parts.resize(k);
                last = true;
                break;
            }
            TPart& part = parts[k];
            if (!part.read || part.begin != before.end || part.error) {
                ReadPartFrom(data, part, before.end, before.linesEnd);
                if (windowed) {
                    KeepTexts(part);
                }
            } else {
                // Read as if nothing came before: its lines are shifted where they are asked for.
                part.shift = before.linesEnd;
                part.linesEnd += before.linesEnd;
                part.lineBase = before.linesEnd;
            }
        }
        b = std::min(b, parts.size());
        again = again || (windowed && !last && MayHaveLookedPast(parts[b - 1], fetched, data.size()));
        if (again) {
            windowed = false;
            fetchedTo = data.size();
            if (!get(windowBegin, data.size())) {
                return {};
            }
            continue;
        }
        if (windowed && release) {
            release(windowBegin, windowEnd);
        }
        if (last) {
            break;
        }
        a = b;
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

bool CDxfFlatDocument::Read(std::string_view data, TDxfError& error, std::size_t partCount,
                            EDxfDeferEntities deferEntities, const TDxfFetch& fetch, const TDxfRelease& release) {
    Clear();
    error = TDxfError();
    m_data = data;
    m_fetch = fetch;
    bool unfetched = false;
    bool fetchedWhole = false;
    std::vector<TPart> parts = ReadParts(data, partCount, fetch, release, deferEntities != EDxfDeferEntities::kAlways,
                                         unfetched, fetchedWhole);
    if (fetchedWhole) {
        // Every byte is here and stays until the records are read: fetching them again would read
        // the file a second time.
        m_fetch = nullptr;
    }
    auto failUnfetched = [&] {
        Clear();
        error.status = EDxfStatus::kIoError;
        error.message = kChangedWhileRead;
        return false;
    };
    if (unfetched) {
        return failUnfetched();
    }
    m_binary = data.substr(0, kDxfBinarySentinel.size()) == kDxfBinarySentinel;
    // Error reports count lines from the start of the file, which must be there for it.
    auto whole = [&] {
        if (fetch) {
            fetch(0, data.size());
        }
    };
    const TDxfError streamError = parts.back().error;
    std::vector<TPart*> live;  // the parts that hold groups, in file order
    std::size_t total = 0;
    for (auto& p : parts) {
        if (p.count > 0) {
            live.push_back(&p);
            total += p.count;
        }
    }
    std::size_t zeroCount = 0;
    for (const auto* p : live) {
        zeroCount += p->zeros.size();
    }
    m_records.reserve(zeroCount + 16);
    m_bytes.reserve(zeroCount + 16);
    // The records whose type is text to decode.
    std::vector<std::size_t> typesToDecode;
    // The deferred records' types by text, and the last one's.
    std::unordered_map<std::string_view, std::uint32_t> typeIndex;
    std::uint32_t lastType = 0;
    std::vector<std::uint32_t> sectionFirst;
    std::vector<bool> namePlain;  // of each section
    // Whether the parts hold every group (a file read whole and small enough): the records then take
    // theirs from them, pointing into their part where they lie in one, else, as ranges of (part,
    // index) from one record's start to the next's, into a copy of them joined once the walk is done.
    const bool oneRead = !live.empty() && live.front()->keepAll;
    struct TRange {
        std::size_t record, fromPart, from, toPart, to;
    };
    std::vector<TRange> spanning;

    // A position in the stream of groups; past the end when `part` reaches live.size(). `zero` is the
    // first of the part's zeros at or after `index`.
    struct TCursor {
        std::size_t part = 0;
        std::size_t index = 0;
        std::size_t zero = 0;
    };
    std::vector<std::size_t> partStart(live.size(), 0);  // groups before each part
    for (std::size_t k = 1; k < live.size(); ++k) {
        partStart[k] = partStart[k - 1] + live[k - 1]->count;
    }
    auto atEnd = [&](const TCursor& c) { return c.part >= live.size(); };
    // The zero `c` is at, or null.
    auto zeroAt = [&](const TCursor& c) -> const TZero* {
        const auto& zeros = live[c.part]->zeros;
        return c.zero < zeros.size() && zeros[c.zero].index == c.index ? &zeros[c.zero] : nullptr;
    };
    // The group `c` is at, which the walk below only asks for where its part kept it.
    auto keptAt = [&](const TCursor& c) -> const TKept& {
        const auto& kept = live[c.part]->kept;
        auto i = std::lower_bound(kept.begin(), kept.end(), c.index,
                                  [](const TKept& k, std::size_t index) { return k.index < index; });
        return *i;
    };
    auto at = [&](const TCursor& c) -> const TDxfGroupView& { return keptAt(c).group; };
    auto whereOf = [&](const TCursor& c) {
        const TZero* zero = zeroAt(c);
        return (zero ? zero->where : keptAt(c).where) + live[c.part]->shift;
    };
    auto step = [&](TCursor& c) {
        if (++c.index >= live[c.part]->count) {
            ++c.part;
            c.index = 0;
            c.zero = 0;
        } else if (const auto& zeros = live[c.part]->zeros;
                   c.zero < zeros.size() && zeros[c.zero].index < c.index) {
            ++c.zero;
        }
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
    // Failures name the group read last: at the end of the data, the last group of the file.
    std::size_t where = 0;
    auto whereText = [&]() {
        return m_binary ? "byte offset " + std::to_string(where) : "line " + std::to_string(where);
    };
    auto fail = [&](EDxfStatus status, const std::string& message) {
        whole();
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
        where = live.back()->lastWhere + live.back()->shift;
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
        whole();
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
        // The first ENTITIES section's records are held compact (see TDeferred).
        const bool deferHere = deferEntities != EDxfDeferEntities::kNo && !oneRead && m_deferredSection == SIZE_MAX &&
                               sectionName == "ENTITIES" && data.size() <= UINT32_MAX;
        if (deferHere) {
            m_deferredSection = m_sections.size();
            m_deferredAt = m_records.size();
        }
        sectionFirst.push_back(static_cast<std::uint32_t>(m_records.size()));
        m_sections.push_back(TDxfSectionView{sectionName, {}, sectionLine});
        namePlain.push_back(name.type != EDxfValueType::kString || DxfIsPlainText(name.text));
        step(c);
        if (atEnd(c)) {
            return failEnd("inside section " + std::string(sectionName));
        }
        bool ended = false;
        while (!atEnd(c)) {
            std::size_t begin = 0;
            if (const TZero* zero = zeroAt(c)) {
                where = zero->where + live[c.part]->shift;
                if (zero->kind == EZeroKind::kEndSection) {
                    ended = true;
                    break;
                }
                if (zero->kind != EZeroKind::kRecord) {
                    return fail(EDxfStatus::kBadStructure, "section " + std::string(sectionName) +
                                                               " has no ENDSEC before " +
                                                               std::string(zero->text));
                }
                begin = zero->after;  // the record's groups follow its 0-group
                if (deferHere) {
                    // Each type kept once, apart from the data: its bytes go back with their stretch.
                    if (m_types.empty() || m_types[lastType] != zero->text) {
                        auto known = typeIndex.find(zero->text);
                        if (known == typeIndex.end()) {
                            const std::string_view kept = Keep(std::string(zero->text));
                            known = typeIndex.emplace(kept, static_cast<std::uint32_t>(m_types.size())).first;
                            m_types.push_back(kept);
                        }
                        lastType = known->second;
                    }
                    AddDeferred(TDeferred{static_cast<std::uint32_t>(begin), 0,
                                                   static_cast<std::uint32_t>(where), lastType});
                } else {
                    if (!zero->plain) {
                        typesToDecode.push_back(m_records.size());
                    }
                    m_records.push_back(TDxfRecordView{zero->text, false, {}, where});
                }
            } else {
                where = whereOf(c);
                begin = keptAt(c).start;
                if (deferHere) {
                    AddDeferred(
                        TDeferred{static_cast<std::uint32_t>(begin), 0, static_cast<std::uint32_t>(where), kHeadless});
                } else {
                    m_records.push_back(TDxfRecordView{{}, true, {}, where});
                }
            }
            // A record's groups follow its 0-group; a headless record's start where it is.
            const std::size_t fromPart = c.part;
            const std::size_t from = zeroAt(c) ? c.index + 1 : c.index;
            nextZero(c);
            const TZero* next = atEnd(c) ? nullptr : zeroAt(c);
            const std::size_t end = next ? next->start : data.size();
            if (oneRead) {
                if (c.part == fromPart) {
                    m_records.back().groups =
                        std::span<const TDxfGroupView>(live[fromPart]->groups.data() + from, c.index - from);
                } else {
                    spanning.push_back(
                        TRange{m_records.size() - 1, fromPart, from, c.part, atEnd(c) ? 0 : c.index});
                }
            }
            if (deferHere) {
                const std::size_t last = m_deferredCount - 1;
                m_deferredBlocks[last / kDeferredBlock][last % kDeferredBlock].end = static_cast<std::uint32_t>(end);
            } else {
                m_bytes.emplace_back(begin, end);
            }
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
            // The handles named before the end of the file are those of the records.
            for (std::size_t k = 0; k < c.part; ++k) {
                m_maxHandle = std::max(m_maxHandle, live[k]->maxHandle);
            }
            m_maxHandle = std::max(m_maxHandle, live[c.part]->maxHandleToEnd);
        } else if (!at(c).Is(0, "SECTION")) {
            return fail(EDxfStatus::kBadStructure, "expected SECTION or EOF after ENDSEC");
        }
    }
    LinkSections(sectionFirst);
    // The kept groups go; the text they point at is the data's, or, of a file fetched as it is read,
    // the parts' own, which stays.
    for (auto& p : parts) {
        if (!p.bytes.Empty()) {
            m_keptTexts.push_back(std::move(p.bytes));
        }
    }
    if (oneRead) {
        // The records' groups: a part's own where the record lies in one part, else joined.
        m_partGroups.reserve(live.size());
        m_partToDecode.reserve(live.size());
        for (TPart* p : live) {
            m_partGroups.push_back(std::move(p->groups));
            m_partToDecode.push_back(std::move(p->toDecode));
        }
        for (const TRange& r : spanning) {
            auto& groups = m_records[r.record].groups;
            const auto& first = m_partGroups[r.fromPart];
            const std::size_t from = std::min(r.from, first.size());
            // Copied once, into room for all of them: a long polyline may run on through several parts.
            const std::size_t lastPart = std::min(r.toPart, m_partGroups.size());
            std::size_t count = first.size() - from + (r.toPart < m_partGroups.size() ? r.to : 0);
            for (std::size_t k = r.fromPart + 1; k < lastPart; ++k) {
                count += m_partGroups[k].size();
            }
            auto& joined = m_joinedGroups.emplace_back();
            joined.Reserve(count);
            joined.Append(first.begin() + from, first.end());
            for (std::size_t k = r.fromPart + 1; k < lastPart; ++k) {
                joined.Append(m_partGroups[k].begin(), m_partGroups[k].end());
            }
            if (r.toPart < m_partGroups.size()) {
                const auto& last = m_partGroups[r.toPart];
                joined.Append(last.begin(), last.begin() + r.to);
            }
            groups = std::span<const TDxfGroupView>(joined.data(), joined.size());
        }
    }
    parts.clear();

    // The header first: it tells how text is encoded. A file without a version in its header tells
    // it by its records, which then are all read before it is known.
    const TDxfSectionView* header = FindSection("HEADER");
    auto readSection = [&](const TDxfSectionView& s, bool decode) {
        const auto first = static_cast<std::size_t>(s.records.data() - m_records.data());
        ReadGroups(m_records.data() + first, m_bytes.data() + first, s.records.size(), decode, m_stores);
    };
    auto readOthers = [&](bool decode) {
        for (std::size_t i = 0; i < m_sections.size(); ++i) {
            if (&m_sections[i] != header && i != m_deferredSection) {
                readSection(m_sections[i], decode);
            }
        }
    };
    try {
        if (oneRead) {
            DetectVersionAndCodePage();
            DecodePartGroups();
        } else {
            if (header) {
                readSection(*header, false);
            }
            const bool versioned = HasVersion();
            if (!versioned) {
                Undefer(sectionFirst, typesToDecode);
                header = FindSection("HEADER");
                readOthers(false);
            }
            DetectVersionAndCodePage();
            Decode(m_stores);
            if (versioned) {
                readOthers(true);
            }
        }
    } catch (const OdError& e) {
        if (e.code() != eFileAccessErr) {
            throw;
        }
        return failUnfetched();
    }
    // Record types and section names in the file's code page (or with escapes) to UTF-8.
    const bool deferredToDecode =
        std::any_of(m_types.begin(), m_types.end(), [&](std::string_view t) { return !DxfIsPlainText(t); });
    if (!typesToDecode.empty() || deferredToDecode ||
        std::find(namePlain.begin(), namePlain.end(), false) != namePlain.end()) {
        CDxfTextCodec codec(m_version >= EDxfVersion::k2007, m_codePage);
        for (auto record : typesToDecode) {
            m_records[record].type = Keep(codec.Decode(m_records[record].type));
        }
        for (auto& type : m_types) {
            if (!DxfIsPlainText(type)) {
                type = Keep(codec.Decode(type));
            }
        }
        for (std::size_t i = 0; i < m_sections.size(); ++i) {
            if (!namePlain[i]) {
                m_sections[i].name = Keep(codec.Decode(m_sections[i].name));
            }
        }
    }
    return true;
}

std::vector<std::function<void()>> CDxfFlatDocument::GroupJobs(TDxfRecordView* records,
                                                               const std::pair<std::size_t, std::size_t>* bytesOf,
                                                               std::size_t count, bool decode,
                                                               std::deque<TGroupStore>& into) {
    std::vector<std::function<void()>> jobs;
    if (count == 0) {
        return jobs;
    }
    // Jobs of records that span some kGroupJobBytes each.
    const std::size_t bytes = bytesOf[count - 1].second - bytesOf[0].first;
    const std::size_t width = CDxfWorkers::Instance().Width();
    const std::size_t jobCount =
        std::clamp<std::size_t>(bytes / kGroupJobBytes, 1, width < 2 ? 1 : kPartsPerThread * width);
    std::vector<std::size_t> cuts{0};
    for (std::size_t k = 1; k < jobCount; ++k) {
        const std::size_t target = bytesOf[0].first + bytes * k / jobCount;
        auto i = std::lower_bound(bytesOf + cuts.back(), bytesOf + count, target,
                                  [](const auto& b, std::size_t t) { return b.first < t; });
        const auto cut = static_cast<std::size_t>(i - bytesOf);
        if (cut > cuts.back() && cut < count) {
            cuts.push_back(cut);
        }
    }
    cuts.push_back(count);
    std::vector<TGroupStore*> stores;
    for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
        TGroupStore& store = into.emplace_back();
        // A group takes three bytes at the least ("0", its line end and an empty value's).
        store.pages = TakeGroupPages(GroupBound(bytesOf[cuts[k]].first, bytesOf[cuts[k + 1] - 1].second));
        stores.push_back(&store);
    }
    const bool utf8 = m_version >= EDxfVersion::k2007;
    for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
        jobs.push_back([this, decode, utf8, records, bytesOf, &store = *stores[k], from = cuts[k], to = cuts[k + 1]] {
            Fetch(bytesOf[from].first, bytesOf[to - 1].second);
            // The tokenizer's view ends with this job's bytes: its sixteen-byte reads near the end would
            // otherwise look into the next job's bytes while another thread fetches them.
            CDxfTokenizer tokenizer(m_data.substr(0, bytesOf[to - 1].second));
            const bool binary = tokenizer.IsBinary();
            std::unique_ptr<CDxfTextCodec> codec;
            if (decode) {
                codec = std::make_unique<CDxfTextCodec>(utf8, m_codePage);
            }
            store.Reserve(GroupBound(bytesOf[from].first, bytesOf[to - 1].second) / sizeof(TDxfGroupView));
            std::vector<std::size_t> firstGroup;
            firstGroup.reserve(to - from + 1);
            TDxfGroupView g;
            std::array<TDxfRunNote, kRunGroups> notes;
            for (std::size_t r = from; r < to; ++r) {
                firstGroup.push_back(store.count);
                tokenizer.Seek(bytesOf[r].first, bytesOf[r].second);
                for (;;) {
                    // Most groups in runs, written straight into the store (room for them all was made).
                    const std::size_t room = std::min(kRunGroups, store.pages.size() / sizeof(TDxfGroupView) - store.count);
                    std::size_t noted = 0;
                    if (const std::size_t n = tokenizer.NextRun(store.Groups() + store.count, room, notes.data(), noted);
                        n > 0) {
                        for (std::size_t k = 0; codec && k < noted; ++k) {
                            if ((notes[k].what & kDxfRunToDecode) != 0) {
                                TDxfGroupView& text = store.Groups()[store.count + notes[k].index];
                                text.text = store.texts.Keep(codec->Decode(text.text));
                            }
                        }
                        store.count += n;
                        continue;
                    }
                    if (!tokenizer.Next(g)) {
                        break;
                    }
                    if (g.code == 999) {
                        continue;
                    }
                    if (g.type == EDxfValueType::kBinary && !binary) {
                        g.text = store.texts.Keep(tokenizer.BinaryBytes());
                    } else if (codec && g.type == EDxfValueType::kString &&
                               !DxfIsPlainText(g.text)) {
                        g.text = store.texts.Keep(codec->Decode(g.text));
                    }
                    store.Add(g);
                }
            }
            firstGroup.push_back(store.count);
            for (std::size_t r = from; r < to; ++r) {
                const std::size_t i = firstGroup[r - from];
                records[r].groups = std::span<const TDxfGroupView>(store.Groups() + i, firstGroup[r - from + 1] - i);
            }
        });
    }
    return jobs;
}

void CDxfFlatDocument::Fetch(std::size_t from, std::size_t to) const {
    if (m_fetch && from < to && !m_fetch(from, to)) {
        throw OdError(eFileAccessErr, OdString::fromUtf8(kChangedWhileRead));
    }
}

void CDxfFlatDocument::ReadGroups(TDxfRecordView* records, const std::pair<std::size_t, std::size_t>* bytes,
                                  std::size_t count, bool decode, std::deque<TGroupStore>& into) {
    std::vector<std::function<void()>> jobs = GroupJobs(records, bytes, count, decode, into);
    if (jobs.size() == 1) {
        jobs.front()();
    } else if (!jobs.empty()) {
        CDxfWorkers::Instance().RunAll(jobs);
    }
}

void CDxfFlatDocument::TGroupStore::Reserve(std::size_t groups) {
    if (groups <= pages.size() / sizeof(TDxfGroupView)) {
        return;
    }
    np::PageBuffer more(groups * sizeof(TDxfGroupView));
    if (more.empty()) {
        throw std::bad_alloc();
    }
    if (count > 0) {
        std::memcpy(more.data(), pages.data(), count * sizeof(TDxfGroupView));
    }
    pages = std::move(more);
}

std::size_t CDxfFlatDocument::GroupBound(std::size_t begin, std::size_t end) {
    return ((end - begin) / 3 + 16) * sizeof(TDxfGroupView);
}

np::PageBuffer CDxfFlatDocument::TakeGroupPages(std::size_t bytes) {
    // In whole megabytes, so that the stores of like jobs fit one another's pages.
    constexpr std::size_t kStep = std::size_t(1) << 20;
    bytes = (bytes + kStep - 1) / kStep * kStep;
    while (!m_spareGroupPages.empty()) {
        np::PageBuffer pages = std::move(m_spareGroupPages.back());
        m_spareGroupPages.pop_back();
        if (pages.size() >= bytes) {
            return pages;
        }
    }
    np::PageBuffer pages(bytes);
    if (pages.empty()) {
        throw std::bad_alloc();
    }
    return pages;
}

void CDxfFlatDocument::DropGroups(std::deque<TGroupStore>& stores) {
    // Two stretches' stores at a time are in use: the spares of one more are all the next needs.
    const std::size_t keep = 2 * (kPartsPerThread * CDxfWorkers::Instance().Width() + 1);
    for (TGroupStore& store : stores) {
        if (!store.pages.empty() && m_spareGroupPages.size() < keep) {
            try {
                m_spareGroupPages.push_back(std::move(store.pages));
            } catch (const std::bad_alloc&) {
                // No room to keep them: the pages go back now, as a drop must not fail.
            }
        }
    }
    stores.clear();
}

namespace {

// Text in the file's code page, or with escapes, to UTF-8 kept in `texts`.
void DecodeGroup(TDxfGroupView& g, const CDxfTextCodec& codec, CDxfTextStore& texts) {
    if (g.type == EDxfValueType::kString && !DxfIsPlainText(g.text)) {
        g.text = texts.Keep(codec.Decode(g.text));
    }
}

void DecodeGroups(std::span<TDxfGroupView> groups, const CDxfTextCodec& codec, CDxfTextStore& texts) {
    for (TDxfGroupView& g : groups) {
        DecodeGroup(g, codec, texts);
    }
}

}  // namespace

void CDxfFlatDocument::Decode(std::deque<TGroupStore>& stores) {
    CDxfTextCodec codec(m_version >= EDxfVersion::k2007, m_codePage);
    for (auto& store : stores) {
        DecodeGroups(std::span<TDxfGroupView>(store.Groups(), store.count), codec, store.texts);
    }
}

void CDxfFlatDocument::DecodePartGroups() {
    CDxfTextCodec codec(m_version >= EDxfVersion::k2007, m_codePage);
    for (std::size_t i = 0; i < m_partGroups.size(); ++i) {
        if (i >= m_partToDecode.size()) {
            DecodeGroups(m_partGroups[i], codec, m_texts);
            continue;
        }
        for (const std::uint32_t k : m_partToDecode[i]) {
            DecodeGroup(m_partGroups[i][k], codec, m_texts);
        }
    }
    for (auto& groups : m_joinedGroups) {
        DecodeGroups(groups, codec, m_texts);
    }
}

bool CDxfFlatDocument::IsDeferred(const TDxfSectionView& section) const {
    return m_deferredSection < m_sections.size() && &m_sections[m_deferredSection] == &section;
}

const CDxfFlatDocument::TDeferred& CDxfFlatDocument::DeferredAt(std::size_t i) const {
    static const TDeferred kForgotten{0, 0, 0, kHeadless};
    const std::size_t block = i / kDeferredBlock;
    return i < m_deferredCount && m_deferredBlocks[block] ? m_deferredBlocks[block][i % kDeferredBlock] : kForgotten;
}

void CDxfFlatDocument::AddDeferred(const TDeferred& d) {
    if (m_deferredCount % kDeferredBlock == 0) {
        // Not cleared: a drawing of a few thousand entities touches only the pages it fills.
        m_deferredBlocks.push_back(std::make_unique_for_overwrite<TDeferred[]>(kDeferredBlock));
    }
    m_deferredBlocks.back()[m_deferredCount++ % kDeferredBlock] = d;
}

void CDxfFlatDocument::ClearDeferred() {
    m_deferredBlocks.clear();
    m_deferredCount = 0;
}

TDxfRecordView CDxfFlatDocument::DeferredRecord(std::size_t i) const {
    const TDeferred& d = DeferredAt(i);
    const bool headless = d.type == kHeadless;
    return TDxfRecordView{headless ? std::string_view() : m_types[d.type], headless, {}, d.line};
}

void CDxfFlatDocument::MakeDeferred(std::size_t first, std::size_t count, std::vector<TDxfRecordView>& records,
                                    std::vector<std::pair<std::size_t, std::size_t>>& bytes) const {
    records.clear();
    bytes.clear();
    records.reserve(count);
    bytes.reserve(count);
    for (std::size_t i = first; i < first + count; ++i) {
        records.push_back(DeferredRecord(i));
        bytes.push_back(DeferredBytesOf(i));
    }
}

void CDxfFlatDocument::Undefer(std::vector<std::uint32_t>& sectionFirst, std::vector<std::size_t>& typesToDecode) {
    if (m_deferredSection >= m_sections.size()) {
        return;
    }
    std::vector<TDxfRecordView> records;
    std::vector<std::pair<std::size_t, std::size_t>> bytes;
    MakeDeferred(0, m_deferredCount, records, bytes);
    const std::size_t count = records.size();
    for (auto& record : typesToDecode) {
        record += record >= m_deferredAt ? count : 0;
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (!records[i].headless && !DxfIsPlainText(records[i].type)) {
            typesToDecode.push_back(m_deferredAt + i);
        }
    }
    const auto at = static_cast<std::ptrdiff_t>(m_deferredAt);
    m_records.insert(m_records.begin() + at, records.begin(), records.end());
    m_bytes.insert(m_bytes.begin() + at, bytes.begin(), bytes.end());
    for (std::size_t i = m_deferredSection + 1; i < sectionFirst.size(); ++i) {
        sectionFirst[i] += static_cast<std::uint32_t>(count);
    }
    ClearDeferred();
    m_types.clear();
    m_deferredSection = SIZE_MAX;
    LinkSections(sectionFirst);
}

void CDxfFlatDocument::FinishAhead(bool keep) {
    auto drop = [&] {
        m_aheadRecords.clear();
        m_aheadBytes.clear();
        DropGroups(m_ahead);
        m_aheadFirst = m_aheadEnd = 0;
    };
    try {
        CDxfWorkers::Instance().Finish(m_aheadBatch);
    } catch (...) {
        drop();
        throw;
    }
    if (!keep) {
        drop();
    }
}

std::span<const TDxfRecordView> CDxfFlatDocument::LoadGroups(std::size_t first, std::size_t count) {
    DropLoadedGroups();
    const std::size_t from = std::min(first, m_deferredCount);
    const std::size_t to = std::min(m_deferredCount, first + count);
    for (std::size_t b = 0; b < from / kDeferredBlock; ++b) {
        m_deferredBlocks[b].reset();
    }
    const bool ahead = from < to && from == m_aheadFirst && to == m_aheadEnd;
    FinishAhead(ahead);
    if (ahead) {
        m_loadedRecords.swap(m_aheadRecords);
        m_loaded.swap(m_ahead);
        m_aheadRecords.clear();
        m_aheadBytes.clear();
        m_ahead.clear();
        m_aheadFirst = m_aheadEnd = 0;
    } else {
        std::vector<std::pair<std::size_t, std::size_t>> bytes;
        MakeDeferred(from, to - from, m_loadedRecords, bytes);
        ReadGroups(m_loadedRecords.data(), bytes.data(), to - from, true, m_loaded);
    }
    m_loadedFirst = from;
    m_loadedEnd = to;
    return m_loadedRecords;
}

void CDxfFlatDocument::LoadGroupsAhead(std::size_t first, std::size_t count) {
    FinishAhead(false);
    const std::size_t from = std::min(first, m_deferredCount);
    const std::size_t to = std::min(m_deferredCount, first + count);
    if (from >= to || (from < m_loadedEnd && m_loadedFirst < to)) {
        return;  // nothing deferred, or records LoadGroups holds now
    }
    m_aheadFirst = from;
    m_aheadEnd = to;
    MakeDeferred(from, to - from, m_aheadRecords, m_aheadBytes);
    CDxfWorkers::Instance().Start(m_aheadBatch,
                                  GroupJobs(m_aheadRecords.data(), m_aheadBytes.data(), to - from, true, m_ahead));
}

void CDxfFlatDocument::DropLoadedGroups() {
    m_loadedRecords.clear();
    m_loadedFirst = m_loadedEnd = 0;
    DropGroups(m_loaded);
}

bool CDxfFlatDocument::HasVersion() const {
    const TDxfGroupView* v = HeaderValue("$ACADVER");
    return v && v->IsText();
}

const TDxfGroupView* CDxfFlatDocument::HeaderValue(std::string_view name) const {
    const TDxfSectionView* s = FindSection("HEADER");
    if (!s || s->records.empty() || !s->records.front().headless) {
        return nullptr;
    }
    // The first value after the 9-group naming the variable.
    const auto& groups = s->records.front().groups;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (groups[i].code == 9 && groups[i].IsText() && groups[i].text == name) {
            return i + 1 < groups.size() && groups[i + 1].code != 9 ? &groups[i + 1] : nullptr;
        }
    }
    return nullptr;
}

void CDxfFlatDocument::DetectVersionAndCodePage() {
    // Version and code page come from the header; text of files before 2007 is in the code page.
    m_version = EDxfVersion::kR12;
    m_codePage = "ANSI_1252";
    bool haveVersion = false;
    if (const TDxfGroupView* v = HeaderValue("$ACADVER"); v && v->IsText()) {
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
    if (const TDxfGroupView* v = HeaderValue("$DWGCODEPAGE"); v && v->IsText()) {
        m_codePage = std::string(v->text);
    }
}

}  // namespace dxf
