#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "kit/db/Db.h"
#include "kit/db/DbObjectId.h"
#include "kit/ge/GePoint3d.h"
#include "kit/runtime/OdResult.h"

class OdDbObject;
class OdDbDwgFiler;
class OdDbDxfFiler;

// The field tables: every modelled object type lists its fields once, with their DXF group code and
// DWG bit code and version range; DXF and DWG reading and writing, copying and generic access all
// follow the table.
namespace OdDbField {

enum Type : std::uint8_t {
    kBool,
    kInt8,
    kInt16,
    kInt32,
    kInt64,
    kDouble,
    kAngle,  // radians in memory and in DWG, degrees in DXF
    kString,
    kPoint2d,    // x, y (DXF code, code+10); stored as a 3-D point with z = 0
    kPoint3d,    // x, y, z (code, code+10, code+20)
    kVector3d,   // as kPoint3d, a direction
    kObjectId,   // DXF: hexadecimal handle; DWG: handle reference
    kSymbolRef,  // DXF: the record's name in `table`; DWG: handle reference
    kCustom      // read and written by the row's functions
};

// Where a kSymbolRef names its record.
enum Table : std::uint8_t {
    kNoTable,
    kBlockTable,
    kLayerTable,
    kTextStyleTable,
    kLinetypeTable,
    kViewTable,
    kUCSTable,
    kViewportTable,
    kRegAppTable,
    kDimStyleTable,
    kMLineStyleDict,
    kMLeaderStyleDict,
    kTableStyleDict,
    kLayoutDict,
    kMaterialDict,
    kPlotStyleDict
};

enum Flags : unsigned {
    kNoFlags = 0,
    kDxfSkipDefault = 1,  // DXF writers leave the group out while the value is the default
    kDxfReadOnly = 2,     // read from DXF but never written (a DWG-only value kept for round trips)
    kNotInR12 = 4         // not written to R12 DXF
};

}  // namespace OdDbField

// One field's value: numbers of every width as int64, angles as radians, 2-D points with z = 0.
using OdDbFieldValue =
    std::variant<std::monostate, bool, std::int64_t, double, OdString, OdGePoint3d, OdDbObjectId>;

// Per-format reading and writing of a custom row (vertex lists, loops, ...). dxfIn is called when the
// reader meets one of the row's group codes (dxfCodes) with that item current; it may read further
// items and pushes back the first one it does not take.
struct OdDbFieldIo {
    OdResult (*dwgIn)(OdDbObject* obj, OdDbDwgFiler* filer) = nullptr;
    void (*dwgOut)(const OdDbObject* obj, OdDbDwgFiler* filer) = nullptr;
    OdResult (*dxfIn)(OdDbObject* obj, OdDbDxfFiler* filer) = nullptr;
    void (*dxfOut)(const OdDbObject* obj, OdDbDxfFiler* filer) = nullptr;
    std::span<const short> dxfCodes = {};
};

// One row of a field table.
struct OdDbFieldDef {
    int id =
        -1;  // the class's field enumerator this row stands for; its row number (see ODDB_CHECK_FIELD_ROWS)
    const char* name;
    OdDbField::Type type;
    int dxf = -1;          // group code (of x for points); -1: not in DXF
    const char* dwg = "";  // DWG bit code ("BD", "3BD", "BS", "H", "T", ...); "": not in DWG
    OdDb::DwgVersion dwgFrom = OdDb::vAC12;
    OdDb::DwgVersion dwgTo = OdDb::kDHL_CURRENT;
    double def[3] = {0, 0, 0};  // default number, or point/vector
    const wchar_t* defText = L"";
    const char* subclass = nullptr;  // DXF subclass marker this row is written under; null: as the row before
    unsigned flags = OdDbField::kNoFlags;
    int handleCode = 5;  // DWG handle code of kObjectId/kSymbolRef rows (2 soft owner ... 5 hard pointer)
    OdDbField::Table table = OdDbField::kNoTable;
    const OdDbFieldIo* io = nullptr;  // kCustom rows

    bool inDwg(OdDb::DwgVersion v) const { return dwg[0] != 0 && v >= dwgFrom && v <= dwgTo; }
    bool inDxf() const { return dxf >= 0 || (type == OdDbField::kCustom && io && io->dxfIn); }
    OdDbFieldValue defaultValue() const;
};

namespace OdDbField {
// Whether a class's own rows follow its field enum: the first row is `first` (the parent's field
// count), each next row the next enumerator, and the last one ends where the enum's kFieldCount does.
constexpr bool rowsFollowEnum(std::span<const OdDbFieldDef> rows, int first, int fieldCount) {
    if (int(rows.size()) != fieldCount - first)
        return false;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].id != first + int(i))
            return false;
    }
    return true;
}
}  // namespace OdDbField

// Stands after each field table: the table and the class's field enum cannot drift apart, since a row
// added, dropped or moved without its enumerator stops the build.
#define ODDB_CHECK_FIELD_ROWS(Rows, ClassName, First)                                       \
    static_assert(OdDbField::rowsFollowEnum(Rows, int(First), int(ClassName::kFieldCount)), \
                  #ClassName ": the rows of " #Rows " do not follow the class's field enum")

struct OdDbFieldIndex;
class OdDbFieldLayout;

// A class's rows after those of its parent class's table, so a parent's row numbers stay valid in
// every derived class.
class OdDbFieldTable {
public:
    constexpr OdDbFieldTable(const OdDbFieldTable* parent, std::span<const OdDbFieldDef> rows)
        : m_parent(parent), m_rows(rows), m_base(parent ? parent->size() : 0) {}
    OdDbFieldTable(const OdDbFieldTable&) = delete;
    OdDbFieldTable& operator=(const OdDbFieldTable&) = delete;

    constexpr unsigned size() const { return m_base + unsigned(m_rows.size()); }
    constexpr unsigned base() const { return m_base; }
    constexpr const OdDbFieldDef& operator[](unsigned i) const {
        return i < m_base ? (*m_parent)[i] : m_rows[i - m_base];
    }
    // Row number by name, -1 when missing.
    int find(std::string_view name) const;
    // Row that takes DXF group `code` (a point row also takes its y and z codes); rows under the
    // current subclass marker win, so repeated codes in later subclasses find their own row.
    int findDxf(int code, const OdString& currentSubclass) const;
    // Every row's default value, in row order (what a new object holds).
    const std::vector<OdDbFieldValue>& defaultValues() const;
    // Where the rows sit in an object's block of values.
    const OdDbFieldLayout& layout() const;

private:
    // Built on first use and never changed after: readers look a row up for every group they read,
    // on several threads at once.
    const OdDbFieldIndex& index() const {
        if (const OdDbFieldIndex* ready = m_index.load(std::memory_order_acquire))
            return *ready;
        return buildIndex();
    }
    const OdDbFieldIndex& buildIndex() const;

    const OdDbFieldTable* m_parent;
    std::span<const OdDbFieldDef> m_rows;
    unsigned m_base;
    mutable std::atomic<const OdDbFieldIndex*> m_index{nullptr};
};
