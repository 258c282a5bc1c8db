#pragma once
// A DXF file read in one pass into flat tables of groups whose text points into the file's bytes: what
// loading a drawing reads from, without an allocation per group. The document form (DxfDocument.h)
// is built from it when a caller wants groups of its own to edit and write.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kit/io/dxf/DxfDocument.h"
#include "kit/io/dxf/DxfGroup.h"

namespace dxf {

// The groups that follow one 0-group (see TDxfRecord).
struct TDxfRecordView {
    std::string_view type;
    bool headless = false;
    std::span<const TDxfGroupView> groups;
    std::size_t line = 0;  // ASCII line (or binary offset) of the record's first group

    // The first group with `code`, or null.
    const TDxfGroupView* Find(int code) const;
    // Text of the first group with `code`, or `fallback`.
    std::string_view Text(int code, std::string_view fallback = {}) const;
    std::int64_t Integer(int code, std::int64_t fallback = 0) const;
};

struct TDxfSectionView {
    std::string_view name;
    std::span<const TDxfRecordView> records;
    std::size_t line = 0;
};

class CDxfFlatDocument {
public:
    CDxfFlatDocument() = default;
    CDxfFlatDocument(const CDxfFlatDocument&) = delete;
    CDxfFlatDocument& operator=(const CDxfFlatDocument&) = delete;

    // Reads ASCII or binary DXF data, which must outlive the document; text is UTF-8 afterwards (text
    // that needed decoding is kept by the document). On failure `error` names the line (or byte
    // offset) and the document is left empty. Large ASCII files are read in parts side by side;
    // `parts` fixes their number (1: in one pass), 0 leaves it to the size of the file.
    bool Read(std::string_view data, TDxfError& error, std::size_t parts = 0);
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

    std::vector<TDxfGroupView> m_groups;                  // of a document assigned
    std::deque<std::vector<TDxfGroupView>> m_partGroups;  // of a file read, by part
    // The groups of records that run on from one part into the next, copied together: storage that
    // is filled side by side, not set to zero first.
    struct TFreeGroups {
        void operator()(TDxfGroupView* groups) const { ::operator delete(groups); }
    };
    std::deque<std::unique_ptr<TDxfGroupView, TFreeGroups>> m_joinedGroups;
    std::vector<TDxfRecordView> m_records;
    std::vector<TDxfSectionView> m_sections;
    std::deque<std::string> m_texts;                  // decoded text and bytes the groups point at
    std::deque<std::deque<std::string>> m_partBytes;  // binary groups of ASCII files, by part read
    EDxfVersion m_version = EDxfVersion::k2018;
    std::string m_codePage = "ANSI_1252";
    bool m_binary = false;
    std::size_t m_groupCount = 0;
    std::uint64_t m_maxHandle = 0;
};

}  // namespace dxf
