#pragma once
// The layout of a table's content in DWG 2010 and later (the columns, rows and cells of the linked
// table data, each with its formats, the table's own format and its merged ranges) and of the parts of
// the table record around it, walked by one visitor that either reads the bits into groups or writes
// the groups back as bits, so both directions follow the one layout. The groups are those the DXF twin
// writes for the table's content object, with codes of our own for what DXF leaves out (the cells'
// geometry, the record's references without a group).
//
// Verified on the 2010, 2013 and 2018 samples: every record decodes to its last bit, string and
// reference, the columns, rows, cell values, content formats and merged ranges as their twins have them.
#include <cstdint>

namespace kit::dwg {

// Codes of our own, for fields DXF does not write.
namespace table_content {
// A cell's geometry: its flags and two sizes, the count of its parts, each part's corner, centre and sizes.
constexpr int kGeometryFlags = 92, kGeometryWidth = 141, kGeometryHeight = 142, kGeometryParts = 93;
constexpr int kPartCorner = 460, kPartCentre = 463, kPartSizes = 466, kPartFlags = 94;
// The record's reference after each cell (a hard pointer, none in the samples).
constexpr int kCellReference = 344;
// The record's head: a byte, a long and (2010) a bit or (2013 on) a long before the content, and a
// hard pointer among its references. The bit and the long have codes of their own: the samples have the
// bit set and the long zero, which is what a record of the other release gets.
constexpr int kHeadByte = 271, kHeadLong = 171, kHeadBit = 172, kHeadLater = 179, kHeadReference = 345;
// The record's tail: its flags, direction, break data and the row ranges of its parts.
constexpr int kTailFlags = 173, kTailDirection = 146, kTailBreak = 174, kTailRanges = 175, kRangeAt = 110,
              kRangeFirst = 176, kRangeLast = 177;
// Counts past these are damage.
constexpr std::uint32_t kMostItems = 1000000;
}  // namespace table_content

// The DWG codes of the references in the content: soft pointers, but the cells' own hard one.
constexpr int kContentSoftPointer = 5, kContentHardPointer = 4;
// A table style's reference to what it owns.
constexpr int kContentOwner = 3;

// A value (the content of a cell, a custom data item): its flags, its type and the data the flags say
// it holds, units, format and the text it shows. Records before 2007 (R13 to 2004) hold the type and
// its data alone, a text as a text of the file's code page, a general value (512) a text stored with
// its closing zero even when empty: verified on the R14, 2000 and 2004 samples, whose contents decode to
// their last bit and reference as the 2000 and 2004 twins give them, and on the R13 one (another
// program's, whose texts lack their closing zero; no twin holds it), which decodes to its last bit.
template <class V>
void dwgWalkCellValue(V& v) {
    if (!v.valuesHaveFormat()) {
        switch (v.bl(90)) {
            case 0: break;
            case 1: v.bl(91); break;
            case 2: v.bd(140); break;
            case 4: v.text(1); break;
            case 512: v.terminatedText(1); break;
            default: v.fail(); break;
        }
        return;
    }
    const std::uint32_t flags = v.valueFlags();
    const std::uint32_t type = v.bl(90);
    if (!(flags & 1)) {
        switch (type) {
            case 0: break;
            case 1: v.bl(91); break;
            case 2: v.bd(140); break;
            case 4: v.valueText(); break;
            default: v.valueBytes(); break;
        }
    }
    v.bl(94);
    v.text(300);
    v.text(302);
    v.mark(304, L"ACVALUE_END");
}

template <class V>
void dwgWalkCustomData(V& v) {
    v.mark(301, L"CUSTOMDATA");
    v.mark(1, L"DATAMAP_BEGIN");
    const std::uint32_t n = v.count(90);
    for (std::uint32_t i = 0; i < n && v.ok(); ++i) {
        v.text(300);
        v.mark(301, L"DATAMAP_VALUE");
        dwgWalkCellValue(v);
    }
    v.mark(309, L"DATAMAP_END");
}

template <class V>
void dwgWalkContentFormat(V& v) {
    v.mark(300, L"CONTENTFORMAT");
    v.mark(1, L"CONTENTFORMAT_BEGIN");
    v.bl(90);
    v.bl(91);
    v.bl(92);
    v.bl(93);
    v.text(300);
    v.bd(40);
    v.bd(140);
    v.bl(94);
    v.color(62);
    v.handle(340, kContentSoftPointer);
    v.bd(144);
    v.mark(309, L"CONTENTFORMAT_END");
}

// A cell's, row's, column's or the table's format: its kind, and its properties when it has any.
template <class V>
void dwgWalkTableFormat(V& v, const wchar_t* name) {
    v.mark(300, name);
    v.mark(1, L"TABLEFORMAT_BEGIN");
    v.bl(90);
    if (v.bs(170)) {
        v.bl(91);
        v.bl(92);
        v.color(62);
        v.bl(93);
        dwgWalkContentFormat(v);
        if (v.bs(171) & 1) {
            v.mark(301, L"MARGIN");
            v.mark(1, L"CELLMARGIN_BEGIN");
            for (int i = 0; i < 6; ++i)
                v.bd(40);
            v.mark(309, L"CELLMARGIN_END");
        }
        const std::uint32_t borders = v.count(94);
        for (std::uint32_t i = 0; i < borders && v.ok(); ++i)
            if (v.bl(95)) {
                v.mark(302, L"GRIDFORMAT");
                v.mark(1, L"GRIDFORMAT_BEGIN");
                v.bl(90);
                v.bl(91);
                v.color(62);
                v.bl(92);
                v.handle(340, kContentSoftPointer);
                v.bl(93);
                v.bd(40);
                v.mark(309, L"GRIDFORMAT_END");
            }
    }
    v.mark(309, L"TABLEFORMAT_END");
}

// A cell style: its format, then its id, its kind and its name.
template <class V>
void dwgWalkCellStyle(V& v) {
    dwgWalkTableFormat(v, L"CELLSTYLE");
    v.mark(1, L"CELLSTYLE_BEGIN");
    v.bl(90);
    v.bl(91);
    v.text(300);
    v.mark(309, L"CELLSTYLE_END");
}

// A cell style map (its own object up to 2007, in the extension dictionary of a table style): the
// count of its cell styles and each of them. Verified on the R13, R14, 2000, 2004 and 2007 samples: each
// record decodes to its last bit, string and reference, as the DXF twins of every release give its groups
// (R13's lists the same cell styles in another order).
template <class V>
void dwgWalkCellStyleMap(V& v) {
    const std::uint32_t n = v.count(90);
    for (std::uint32_t i = 0; i < n && v.ok(); ++i)
        dwgWalkCellStyle(v);
}

// A data table (DATATABLE, a proxy of the kit): its flags, the counts of its columns and rows and its
// name, then each column's type and name and its value in every row: a long (type 1), a real (2) or a
// hard owner (6), as DXF gives them. Verified on the R13, R14, 2000 and 2004 samples: each record
// decodes to its last bit and reference as the 2004 twin gives its groups (the 2000 twin's are the same
// under the class's old name). Columns of other types we have not seen: not walked.
template <class V>
void dwgWalkDataTable(V& v) {
    v.bs(70);
    const std::uint32_t columns = v.count(90);
    const std::uint32_t rows = v.bl(91);
    if (rows > table_content::kMostItems)
        v.fail();
    v.text(1);
    for (std::uint32_t c = 0; c < columns && v.ok(); ++c) {
        const std::uint32_t type = v.bl(92);
        v.text(2);
        for (std::uint32_t r = 0; r < rows && v.ok(); ++r)
            switch (type) {
                case 1: v.bl(93); break;
                case 2: v.bd(40); break;
                case 6: v.handle(360, kContentOwner); break;
                default: v.fail(); break;
            }
    }
}

// Codes for the parts of a table style of 2010 on that DXF does not give (its fields only, never a file).
namespace table_style {
// The record's two longs after its description (0 and 101 in the records of 2010 and 2013, 8 and 101
// in those of 2018), the hard owner it names (none in the samples) and each row cell style's key in the
// record's list (its id in the samples).
constexpr int kHeadFirst = 90, kHeadSecond = 91, kOwned = 360, kKey = 92;
}  // namespace table_style

// A table style of 2010 on: its version (DXF 280) and description, two longs, a hard owner, the
// table's cell style, then the cell styles of its rows, each under its key. Verified on the 2010, 2013
// and 2018 samples: every record decodes to its last bit, string and reference.
template <class V>
void dwgWalkTableStyle(V& v) {
    namespace ts = table_style;
    v.rc(280);
    v.text(3);
    v.bl(ts::kHeadFirst);
    v.bl(ts::kHeadSecond);
    v.handle(ts::kOwned, kContentOwner);
    dwgWalkCellStyle(v);
    const std::uint32_t n = v.count(90);
    for (std::uint32_t i = 0; i < n && v.ok(); ++i) {
        v.bl(ts::kKey);
        dwgWalkCellStyle(v);
    }
}

template <class V>
void dwgWalkCell(V& v, bool inRecord) {
    namespace tc = table_content;
    v.mark(300, L"CELL");
    v.mark(1, L"LINKEDTABLEDATACELL_BEGIN");
    v.bl(90);
    v.text(300);
    v.bl(91);
    dwgWalkCustomData(v);
    if (v.bl(92)) {
        v.handle(340, kContentSoftPointer);
        v.bl(93);
        v.bl(94);
        v.bl(96);
    }
    const std::uint32_t contents = v.count(95);
    for (std::uint32_t i = 0; i < contents && v.ok(); ++i) {
        v.mark(302, L"CONTENT");
        v.mark(1, L"CELLCONTENT_BEGIN");
        const std::uint32_t type = v.bl(90);
        if (type == 1) {
            v.mark(300, L"VALUE");
            dwgWalkCellValue(v);
        } else if (type == 2 || type == 4) {
            v.handle(340, kContentSoftPointer);
        }
        const std::uint32_t attributes = v.count(91);
        for (std::uint32_t k = 0; k < attributes && v.ok(); ++k) {
            v.handle(330, kContentSoftPointer);
            v.text(301);
        }
        v.mark(309, L"CELLCONTENT_END");
        v.mark(1, L"FORMATTEDCELLCONTENT_BEGIN");
        if (v.bs(170))
            dwgWalkContentFormat(v);
        v.mark(309, L"FORMATTEDCELLCONTENT_END");
    }
    v.mark(309, L"LINKEDTABLEDATACELL_END");
    v.mark(1, L"FORMATTEDTABLEDATACELL_BEGIN");
    dwgWalkTableFormat(v, L"CELLTABLEFORMAT");
    v.mark(309, L"FORMATTEDTABLEDATACELL_END");
    v.mark(1, L"TABLECELL_BEGIN");
    v.bl(90);
    if (v.bl(91)) {
        v.bl(tc::kGeometryFlags);
        v.bd(tc::kGeometryWidth);
        v.bd(tc::kGeometryHeight);
        const std::uint32_t parts = v.count(tc::kGeometryParts);
        for (std::uint32_t i = 0; i < parts && v.ok(); ++i) {
            for (int k = 0; k < 3; ++k)
                v.bd(tc::kPartCorner + k);
            for (int k = 0; k < 3; ++k)
                v.bd(tc::kPartCentre + k);
            for (int k = 0; k < 4; ++k)
                v.bd(tc::kPartSizes + k);
            v.bl(tc::kPartFlags);
        }
    }
    v.mark(309, L"TABLECELL_END");
    if (inRecord)
        v.handle(tc::kCellReference, kContentHardPointer);
}

// A column's or row's format and then its style and width or height, under the markers of its kind.
struct DwgTablePartNames {
    const wchar_t *formattedBegin, *format, *formattedEnd, *sizeBegin, *sizeEnd;
};
inline constexpr DwgTablePartNames kColumnNames{L"FORMATTEDTABLEDATACOLUMN_BEGIN", L"COLUMNTABLEFORMAT",
                                                L"FORMATTEDTABLEDATACOLUMN_END", L"TABLECOLUMN_BEGIN",
                                                L"TABLECOLUMN_END"};
inline constexpr DwgTablePartNames kRowNames{L"FORMATTEDTABLEDATAROW_BEGIN", L"ROWTABLEFORMAT",
                                             L"FORMATTEDTABLEDATAROW_END", L"TABLEROW_BEGIN", L"TABLEROW_END"};

template <class V>
void dwgWalkFormatAndSize(V& v, const DwgTablePartNames& names) {
    v.mark(1, names.formattedBegin);
    dwgWalkTableFormat(v, names.format);
    v.mark(309, names.formattedEnd);
    v.mark(1, names.sizeBegin);
    v.bl(90);
    v.bd(40);
    v.mark(309, names.sizeEnd);
}

// The content: its name and description, the columns, the rows with their cells, the field
// references, the table's format and the merged ranges.
template <class V>
void dwgWalkTableContent(V& v, bool inRecord) {
    v.text(1);
    v.text(300);
    v.mark(100, L"AcDbLinkedTableData");
    const std::uint32_t columns = v.count(90);
    for (std::uint32_t i = 0; i < columns && v.ok(); ++i) {
        v.mark(300, L"COLUMN");
        v.mark(1, L"LINKEDTABLEDATACOLUMN_BEGIN");
        v.text(300);
        v.bl(91);
        dwgWalkCustomData(v);
        v.mark(309, L"LINKEDTABLEDATACOLUMN_END");
        dwgWalkFormatAndSize(v, kColumnNames);
    }
    const std::uint32_t rows = v.count(91);
    for (std::uint32_t r = 0; r < rows && v.ok(); ++r) {
        v.mark(301, L"ROW");
        v.mark(1, L"LINKEDTABLEDATAROW_BEGIN");
        const std::uint32_t cells = v.count(90);
        for (std::uint32_t c = 0; c < cells && v.ok(); ++c)
            dwgWalkCell(v, inRecord);
        v.bl(91);
        dwgWalkCustomData(v);
        v.mark(309, L"LINKEDTABLEDATAROW_END");
        dwgWalkFormatAndSize(v, kRowNames);
    }
    const std::uint32_t fields = v.count(92);
    for (std::uint32_t i = 0; i < fields && v.ok(); ++i)
        v.handle(360, kContentSoftPointer);
    v.mark(100, L"AcDbFormattedTableData");
    dwgWalkTableFormat(v, L"TABLEFORMAT");
    const std::uint32_t merged = v.count(90);
    for (std::uint32_t i = 0; i < merged && v.ok(); ++i) {
        v.bl(91);
        v.bl(92);
        v.bl(93);
        v.bl(94);
    }
}

// The table record of 2010 on after its block reference part: a head, the content, and a tail of
// flags, direction and the row ranges its parts show (break data we have not seen: not walked).
template <class V>
void dwgWalkTableRecord(V& v, bool release2010) {
    namespace tc = table_content;
    v.rc(tc::kHeadByte);
    v.handle(tc::kHeadReference, kContentHardPointer);
    v.bl(tc::kHeadLong);
    v.headFlag(release2010);
    dwgWalkTableContent(v, true);
    v.bs(tc::kTailFlags);
    for (int k = 0; k < 3; ++k)
        v.bd(tc::kTailDirection + k);
    if (v.bl(tc::kTailBreak)) {
        v.fail();
        return;
    }
    const std::uint32_t ranges = v.count(tc::kTailRanges);
    for (std::uint32_t i = 0; i < ranges && v.ok(); ++i) {
        for (int k = 0; k < 3; ++k)
            v.bd(tc::kRangeAt + k);
        v.bl(tc::kRangeFirst);
        v.bl(tc::kRangeLast);
    }
}

}  // namespace kit::dwg
