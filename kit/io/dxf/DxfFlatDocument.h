#pragma once
// A DXF file read into flat tables of groups whose text points into the file's bytes: what loading a
// drawing reads from, without an allocation per group. The document form (DxfDocument.h) is built
// from it when a caller wants groups of its own to edit and write. A first pass over the file finds
// its sections and records; the groups of the records are read then, or, for the entities of a large
// drawing, a stretch of records at a time as the caller asks for them.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/io/dxf/DxfDocument.h"
#include "kit/io/dxf/DxfGroup.h"
#include "kit/io/dxf/DxfWorkers.h"
#include "platform/core/PageBuffer.h"

namespace dxf {

// Bytes that views point at (decoded text, binary groups decoded from hexadecimal), kept in blocks
// that never move: one allocation for many values, and one free, where a string each made and freed
// thousands of small ones. Moving the store keeps the views valid.
class CDxfTextStore {
public:
    CDxfTextStore() = default;
    CDxfTextStore(CDxfTextStore&& other) noexcept { *this = std::move(other); }
    CDxfTextStore& operator=(CDxfTextStore&& other) noexcept {
        m_blocks = std::move(other.m_blocks);
        m_left = std::exchange(other.m_left, 0);
        m_next = std::exchange(other.m_next, nullptr);
        other.m_blocks.clear();
        return *this;
    }

    std::string_view Keep(std::string_view bytes);
    bool Empty() const { return m_blocks.empty(); }
    void Clear();

private:
    static constexpr std::size_t kBlockBytes = 32 * 1024;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    std::size_t m_left = 0;  // room after m_next in the last block of kBlockBytes
    char* m_next = nullptr;
};

// Groups that a reading writes straight into their place, each once (a vector would set each to its
// defaults first, and copy it in then). The groups own nothing: growing copies their bytes.
class CDxfGroupArray {
public:
    CDxfGroupArray() = default;
    CDxfGroupArray(CDxfGroupArray&& other) noexcept { *this = std::move(other); }
    CDxfGroupArray& operator=(CDxfGroupArray&& other) noexcept {
        Clear();
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_capacity = std::exchange(other.m_capacity, 0);
        return *this;
    }
    ~CDxfGroupArray() { Clear(); }

    TDxfGroupView* data() const { return m_data; }
    std::size_t size() const { return m_size; }
    TDxfGroupView* begin() const { return m_data; }
    TDxfGroupView* end() const { return m_data + m_size; }
    TDxfGroupView& operator[](std::size_t i) const { return m_data[i]; }

    void Reserve(std::size_t capacity);
    // Room for `count` more groups at end(), to be written there; Grow then takes those written.
    TDxfGroupView* Room(std::size_t count) {
        if (m_capacity - m_size < count) {
            Reserve(2 * m_capacity + count);
        }
        return m_data + m_size;
    }
    void Grow(std::size_t count) { m_size += count; }
    void Push(const TDxfGroupView& g) {
        *Room(1) = g;
        ++m_size;
    }
    void Append(const TDxfGroupView* from, const TDxfGroupView* to) {
        const auto count = static_cast<std::size_t>(to - from);
        if (count > 0) {
            std::memcpy(static_cast<void*>(Room(count)), from, count * sizeof(TDxfGroupView));
            m_size += count;
        }
    }
    void Clear();

private:
    TDxfGroupView* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

// Whether the records of a file's ENTITIES section get their groups only as the caller asks for them
// (CDxfFlatDocument::Read).
enum class EDxfDeferEntities {
    kNo,
    kWhenLarge,  // where the file is too large to hold all its groups at once, or is fetched in windows
    kAlways,
};

// The groups that follow one 0-group (see TDxfRecord).
struct TDxfRecordView {
    std::string_view type;
    bool headless = false;
    std::span<const TDxfGroupView> groups;
    std::size_t line = 0;  // ASCII line (or binary offset) of the record's first group

    // The first group with `code`, or null. Inline: a load asks each of its records for a few groups.
    const TDxfGroupView* Find(int code) const {
        for (const auto& g : groups) {
            if (g.code == code) {
                return &g;
            }
        }
        return nullptr;
    }
    // Text of the first group with `code`, or `fallback`.
    std::string_view Text(int code, std::string_view fallback = {}) const {
        const TDxfGroupView* g = Find(code);
        return g && g->IsText() ? g->text : fallback;
    }
    std::int64_t Integer(int code, std::int64_t fallback = 0) const {
        const TDxfGroupView* g = Find(code);
        return g && g->IsInteger() ? g->integer : fallback;
    }
};

struct TDxfSectionView {
    std::string_view name;
    std::span<const TDxfRecordView> records;
    std::size_t line = 0;
};

class CDxfFlatDocument {
public:
    CDxfFlatDocument() = default;
    ~CDxfFlatDocument();
    CDxfFlatDocument(const CDxfFlatDocument&) = delete;
    CDxfFlatDocument& operator=(const CDxfFlatDocument&) = delete;

    // Reads ASCII or binary DXF data, which must outlive the document; text is UTF-8 afterwards (text
    // that needed decoding is kept by the document). On failure `error` names the line (or byte
    // offset) and the document is left empty. Large ASCII files are read in parts side by side;
    // `parts` fixes their number (1: in one pass), 0 leaves it to the size of the file.
    // A file of some megabytes, all of whose bytes are at hand, is tokenised once, its records taking
    // their groups from that reading; others are read twice, first for their sections and records,
    // then for the records' groups. With `deferEntities`, the records of the ENTITIES section, most of
    // a large drawing, are held compact and get their groups only from LoadGroups, so that the groups
    // of the whole file are never held at once (not in a file whose header does not tell its version,
    // nor in data over 4 GB); kWhenLarge does so only for a file not tokenised once.
    // With `fetch`, the data is filled in as the read goes (see TDxfFetch): the first pass reads the
    // file a window at a time and hands each window back (`release`) once its records are found, and
    // the groups of records are fetched again as they are read. A failed fetch fails Read with
    // kIoError, and LoadGroups and LoadGroupsAhead's waiting with OdError(eFileAccessErr).
    bool Read(std::string_view data, TDxfError& error, std::size_t parts = 0,
              EDxfDeferEntities deferEntities = EDxfDeferEntities::kNo, const TDxfFetch& fetch = TDxfFetch(),
              const TDxfRelease& release = TDxfRelease());
    // Whether `section` is the one whose records are deferred: its span of records is empty, and its
    // records are the deferred ones, made record views with groups only by LoadGroups.
    bool IsDeferred(const TDxfSectionView& section) const;
    // The deferred records: how many, and record `i`'s type, line and whether it is headless (no
    // groups), and the bytes of the data its groups are read from. (Nothing for a record LoadGroups
    // has gone past.)
    std::size_t DeferredCount() const { return m_deferredCount; }
    TDxfRecordView DeferredRecord(std::size_t i) const;
    std::pair<std::size_t, std::size_t> DeferredBytesOf(std::size_t i) const {
        const TDeferred& d = DeferredAt(i);
        return {d.begin, d.end};
    }
    // Deferred records [first, first + count) with their groups, in place of those it gave before,
    // valid until the next call or DropLoadedGroups. The reading goes forward: the records before
    // `first` are forgotten.
    std::span<const TDxfRecordView> LoadGroups(std::size_t first, std::size_t count);
    // Starts reading the groups LoadGroups will be asked for next on the kept threads, while the caller
    // goes on with the records loaded now; LoadGroups of the same records then waits for them.
    void LoadGroupsAhead(std::size_t first, std::size_t count);
    // Drops the records and groups LoadGroups gave last.
    void DropLoadedGroups();
    // The bytes of the data a record's groups were read from (after its 0-group): [first, second).
    // (Nothing for a document assigned.)
    std::pair<std::size_t, std::size_t> BytesOf(std::size_t record) const {
        return record < m_bytes.size() ? m_bytes[record] : std::pair<std::size_t, std::size_t>();
    }
    // Views of the groups of a document, which must outlive this one and stay unchanged.
    void Assign(const CDxfDocument& doc);

    const std::vector<TDxfSectionView>& Sections() const { return m_sections; }
    // Every record of every section in file order; the sections' records are spans of it.
    std::span<const TDxfRecordView> Records() const { return m_records; }
    // The first section named `name`, or null.
    const TDxfSectionView* FindSection(std::string_view name) const;

    EDxfVersion Version() const { return m_version; }
    const std::string& CodePage() const { return m_codePage; }
    bool WasBinary() const { return m_binary; }
    std::size_t GroupCount() const { return m_groupCount; }
    // The largest handle a group of the records names (0 when none).
    std::uint64_t MaxHandle() const { return m_maxHandle; }

private:
    void Clear();
    // Points the sections at their records once the table no longer grows.
    void LinkSections(const std::vector<std::uint32_t>& sectionFirst);
    void DetectVersionAndCodePage();
    std::uint64_t ScanMaxHandle() const;
    std::string_view Keep(std::string text);
    // The groups of some records read from the data, with the decoded text and bytes they point at.
    // The groups sit in pages of their own with room for as many as the bytes could hold: only the
    // pages they fill are touched, and they go back to the system with the store rather than to a
    // reading thread's heap, which would keep them once the drawing is read (and closed).
    struct TGroupStore {
        np::PageBuffer pages;
        std::size_t count = 0;
        CDxfTextStore texts;

        TDxfGroupView* Groups() const { return reinterpret_cast<TDxfGroupView*>(pages.data()); }
        // Room for `groups` groups at least, those held kept.
        void Reserve(std::size_t groups);
        void Add(const TDxfGroupView& g) {
            if (count == pages.size() / sizeof(TDxfGroupView)) {
                Reserve(2 * count + 64);
            }
            new (Groups() + count++) TDxfGroupView(g);
        }
    };
    // The most room the groups of bytes [begin, end) can take.
    static std::size_t GroupBound(std::size_t begin, std::size_t end);
    // Pages for a store's groups: ones a store of an earlier stretch gave back when large enough (already
    // touched: a large drawing's stretches fault in fresh pages only for the first two), else new.
    np::PageBuffer TakeGroupPages(std::size_t bytes);
    // Drops the stores, keeping their pages for the stores to come.
    void DropGroups(std::deque<TGroupStore>& stores);
    std::vector<np::PageBuffer> m_spareGroupPages;
    // Reads the groups of `count` records, from bytes `bytes` of the data, into new stores of `into`,
    // side by side, decoding their text when `decode` (the code page must be known by then).
    void ReadGroups(TDxfRecordView* records, const std::pair<std::size_t, std::size_t>* bytes, std::size_t count,
                    bool decode, std::deque<TGroupStore>& into);
    std::vector<std::function<void()>> GroupJobs(TDxfRecordView* records,
                                                 const std::pair<std::size_t, std::size_t>* bytes,
                                                 std::size_t count, bool decode, std::deque<TGroupStore>& into);
    // The record views of deferred records [first, first + count), with their bytes, to read the
    // groups of.
    void MakeDeferred(std::size_t first, std::size_t count, std::vector<TDxfRecordView>& records,
                      std::vector<std::pair<std::size_t, std::size_t>>& bytes) const;
    // Puts the deferred records back among the others, for a file whose entities are not deferred
    // after all (its version is known only from its records).
    void Undefer(std::vector<std::uint32_t>& sectionFirst, std::vector<std::size_t>& typesToDecode);
    // Waits for the groups read ahead, and drops them unless they are to be kept.
    void FinishAhead(bool keep);
    void Decode(std::deque<TGroupStore>& stores);
    // Decodes the text of the groups of a file read in one pass (m_partGroups, m_joinedGroups).
    void DecodePartGroups();
    // The first value of a header variable, or null.
    const TDxfGroupView* HeaderValue(std::string_view name) const;
    bool HasVersion() const;

    std::string_view m_data;
    std::vector<TDxfGroupView> m_groups;  // of a document assigned
    std::vector<TDxfRecordView> m_records;
    std::vector<std::pair<std::size_t, std::size_t>> m_bytes;  // of each record of a file read
    std::vector<TDxfSectionView> m_sections;
    std::size_t m_deferredSection = SIZE_MAX;
    // A deferred record, compact: a large drawing holds a million of them through the read, each made a
    // record view only while its stretch is read. Offsets and lines of data under 4 GB.
    struct TDeferred {
        std::uint32_t begin;  // its groups: bytes [begin, end)
        std::uint32_t end;
        std::uint32_t line;
        std::uint32_t type;  // in m_types; kHeadless for the groups before the first 0-group
    };
    static constexpr std::uint32_t kHeadless = UINT32_MAX;
    // By blocks of kDeferredBlock, each given back once LoadGroups is past it.
    static constexpr std::size_t kDeferredBlock = std::size_t(1) << 16;
    std::vector<std::unique_ptr<TDeferred[]>> m_deferredBlocks;
    std::size_t m_deferredCount = 0;
    const TDeferred& DeferredAt(std::size_t i) const;
    void AddDeferred(const TDeferred& d);
    void ClearDeferred();
    std::vector<std::string_view> m_types;  // of the deferred records
    std::size_t m_deferredAt = 0;           // the record the deferred ones would be among the others
    std::deque<TGroupStore> m_stores;  // the groups of the records read with the document
    // Of a file read in one pass: the groups of each part of the first reading, which the records
    // point into, and copies of those of records that span parts.
    std::vector<CDxfGroupArray> m_partGroups;
    // Of each of m_partGroups: its strings that are not plain text, by index.
    std::vector<std::vector<std::uint32_t>> m_partToDecode;
    std::deque<CDxfGroupArray> m_joinedGroups;
    // The deferred records LoadGroups gave last, [m_loadedFirst, m_loadedEnd), with their groups.
    std::vector<TDxfRecordView> m_loadedRecords;
    std::deque<TGroupStore> m_loaded;
    std::size_t m_loadedFirst = 0;
    std::size_t m_loadedEnd = 0;
    // The deferred records LoadGroupsAhead reads, [m_aheadFirst, m_aheadEnd), with their bytes.
    std::vector<TDxfRecordView> m_aheadRecords;
    std::vector<std::pair<std::size_t, std::size_t>> m_aheadBytes;
    std::deque<TGroupStore> m_ahead;
    std::size_t m_aheadFirst = 0;
    std::size_t m_aheadEnd = 0;
    CDxfTextStore m_texts;  // decoded text the records and sections point at
    // Record types and the groups the first pass kept, copied out of a fetched file's windows before
    // they went back.
    std::vector<CDxfTextStore> m_keptTexts;
    TDxfFetch m_fetch;  // of a read that fetches its data
    // Fetches bytes [from, to) for a read that fetches its data; throws OdError(eFileAccessErr) when
    // they cannot be had.
    void Fetch(std::size_t from, std::size_t to) const;
    EDxfVersion m_version = EDxfVersion::k2018;
    std::string m_codePage = "ANSI_1252";
    bool m_binary = false;
    std::size_t m_groupCount = 0;
    std::uint64_t m_maxHandle = 0;
    CDxfWorkers::CBatch m_aheadBatch;  // last: it goes first, once its jobs are done with the rest
};

}  // namespace dxf
