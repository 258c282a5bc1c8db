/*
 * Keeps a dimension style as a table of rows, one for each variable, and files the style through
 * that table. DWG files up to R14 go through the first row, whose callbacks r13In and r13Out walk
 * kR13Order and move the values to and from the same rows by name; later files use the rows' own
 * codes and version ranges. getVar and setVar reach the rows by variable name, while the accessors
 * in the header reach them by enum position. The order of kRows therefore has to match the enum.
 */
#include "kit/db/DbDimStyleTableRecord.h"

#include <cstring>

#include "kit/db/CmColor.h"
#include "kit/db/DbFiler.h"

ODRX_DEFINE_MEMBERS2(OdDbDimStyleTableRecord, OdDbSymbolTableRecord, L"AcDbDimStyleTableRecord", L"DIMSTYLE",
                     L"")

namespace {

// The order and, where it differs from the rows, the bit code of R13 and R14 records. Variables these
// releases had and later ones dropped (DIMFIT, DIMUNIT, the DIMBLK names) are read and left out.
struct R13Var {
    // Looked up with findField, so it must be spelled as in kRows. A name without a row, such as
    // DIMFIT, still takes its place in the record.
    const char* name;
    // Empty means that the row's own dwg code applies. It is filled where the old record differs,
    // as for DIMALTD (RC here, BS in its row), or where there is no row to ask, as for DIMFIT and
    // DIMUNIT.
    const char* code;
};
// The order of the entries is the order of the values in the record, because both callbacks go
// straight through this array. Moving, adding or dropping an entry puts the values after it out of
// step.
constexpr R13Var kR13Order[] = {
    {"DIMTOL", ""},    {"DIMLIM", ""},     {"DIMTIH", ""},   {"DIMTOH", ""},    {"DIMSE1", ""},
    {"DIMSE2", ""},    {"DIMALT", ""},     {"DIMTOFL", ""},  {"DIMSAH", ""},    {"DIMTIX", ""},
    {"DIMSOXD", ""},   {"DIMALTD", "RC"},  {"DIMZIN", "RC"}, {"DIMSD1", ""},    {"DIMSD2", ""},
    {"DIMTOLJ", "RC"}, {"DIMJUST", "RC"},  {"DIMFIT", "RC"}, {"DIMUPT", ""},    {"DIMTZIN", "RC"},
    {"DIMALTZ", "RC"}, {"DIMALTTZ", "RC"}, {"DIMTAD", "RC"}, {"DIMUNIT", "BS"}, {"DIMAUNIT", ""},
    {"DIMDEC", ""},    {"DIMTDEC", ""},    {"DIMALTU", ""},  {"DIMALTTD", ""},  {"DIMSCALE", ""},
    {"DIMASZ", ""},    {"DIMEXO", ""},     {"DIMDLI", ""},   {"DIMEXE", ""},    {"DIMRND", ""},
    {"DIMDLE", ""},    {"DIMTP", ""},      {"DIMTM", ""},    {"DIMTXT", ""},    {"DIMCEN", ""},
    {"DIMTSZ", ""},    {"DIMALTF", ""},    {"DIMLFAC", ""},  {"DIMTVP", ""},    {"DIMTFAC", ""},
    {"DIMGAP", ""},    {"DIMPOST", ""},    {"DIMAPOST", ""}, {"DIMBLK", "T"},   {"DIMBLK1", "T"},
    {"DIMBLK2", "T"},  {"DIMCLRD", ""},    {"DIMCLRE", ""},  {"DIMCLRT", ""},
};

// Declared ahead because kR13Io takes their addresses, and kRows in turn points to kR13Io, before
// the bodies appear.
OdResult r13In(OdDbObject* o, OdDbDwgFiler* f);
void r13Out(const OdDbObject* o, OdDbDwgFiler* f);
constexpr OdDbFieldIo kR13Io{.dwgIn = &r13In, .dwgOut = &r13Out};

using namespace OdDbField;
// The rows have no .id, so position alone ties them to the enum in the header: a new row needs its
// constant at the same place there. The version ranges keep a variable from being filed twice,
// since r13Data ends at vAC14 and the variables it covers start at vAC15. The dwgFlag and DIMTXSTY
// rows start at vAC12 and so follow the r13Data block in the older files as well.
constexpr OdDbFieldDef kRows[] = {
    {.name = "r13Data",
     .type = kCustom,
     .dwg = "custom",
     .dwgTo = OdDb::vAC14,
     .subclass = "AcDbDimStyleTableRecord",
     .io = &kR13Io},
    {.name = "DIMPOST", .type = kString, .dxf = 3, .dwg = "T", .dwgFrom = OdDb::vAC15},
    {.name = "DIMAPOST", .type = kString, .dxf = 4, .dwg = "T", .dwgFrom = OdDb::vAC15},
    {.name = "DIMSCALE", .type = kDouble, .dxf = 40, .dwg = "BD", .dwgFrom = OdDb::vAC15, .def = {1.0}},
    {.name = "DIMASZ", .type = kDouble, .dxf = 41, .dwg = "BD", .dwgFrom = OdDb::vAC15, .def = {0.18}},
    {.name = "DIMEXO", .type = kDouble, .dxf = 42, .dwg = "BD", .dwgFrom = OdDb::vAC15, .def = {0.0625}},
    {.name = "DIMDLI", .type = kDouble, .dxf = 43, .dwg = "BD", .dwgFrom = OdDb::vAC15, .def = {0.38}},
    {.name = "DIMEXE", .type = kDouble, .dxf = 44, .dwg = "BD", .dwgFrom = OdDb::vAC15, .def = {0.18}},
    {.name = "DIMRND", .type = kDouble, .dxf = 45, .dwg = "BD", .dwgFrom = OdDb::vAC15, .def = {0}},
    {.name = "DIMDLE", .type = kDouble, .dxf = 46, .dwg = "BD", .dwgFrom = OdDb::vAC15, .def = {0}},
    {.name = "DIMTP", .type = kDouble, .dxf = 47, .dwg = "BD", .dwgFrom = OdDb::vAC15, .def = {0}},
    {.name = "DIMTM", .type = kDouble, .dxf = 48, .dwg = "BD", .dwgFrom = OdDb::vAC15, .def = {0}},
    {.name = "DIMFXL", .type = kDouble, .dxf = 49, .dwg = "BD", .dwgFrom = OdDb::vAC21, .def = {1.0}},
    {.name = "DIMJOGANG",
     .type = kAngle,
     .dxf = 50,
     .dwg = "BD",
     .dwgFrom = OdDb::vAC21,
     .def = {0.7853981633974483}},
    {.name = "DIMTFILL", .type = kInt16, .dxf = 69, .dwg = "BS", .dwgFrom = OdDb::vAC21, .def = {0}},
    {.name = "DIMTFILLCLR", .type = kInt16, .dxf = -1, .dwg = "CMC", .dwgFrom = OdDb::vAC21, .def = {0}},
    {.name = "DIMTOL", .type = kBool, .dxf = 71, .dwg = "B", .dwgFrom = OdDb::vAC15, .def = {0}},
    {.name = "DIMLIM", .type = kBool, .dxf = 72, .dwg = "B", .dwgFrom = OdDb::vAC15, .def = {0}},
    {.name = "DIMTIH", .type = kBool, .dxf = 73, .dwg = "B", .dwgFrom = OdDb::vAC15, .def = {1}},
    {.name = "DIMTOH", .type = kBool, .dxf = 74, .dwg = "B", .dwgFrom = OdDb::vAC15, .def = {1}},
    {.name = "DIMSE1", .type = kBool, .dxf = 75, .dwg = "B", .dwgFrom = OdDb::vAC15, .def = {0}},
    {.name = "DIMSE2", .type = kBool, .dxf = 76, .dwg = "B", .dwgFrom = OdDb::vAC15, .def = {0}},
    {.name = "DIMTAD", .type = kInt16, .dxf = 77, .dwg = "BS", .dwgFrom = OdDb::vAC15, .def = {0}},
    {.name = "DIMZIN", .type = kInt16, .dxf = 78, .dwg = "BS", .dwgFrom = OdDb::vAC15, .def = {0}},
    {.name = "DIMAZIN", .type = kInt16, .dxf = 79, .dwg = "BS", .dwgFrom = OdDb::vAC15, .def = {0}},
    {.name = "DIMARCSYM", .type = kInt16, .dxf = 90, .dwg = "BS", .dwgFrom = OdDb::vAC21, .def = {0}},
    {.name = "DIMTXT", .type = kDouble, .dxf = 140, .dwg = "BD", .dwgFrom = OdDb::vAC15, .def = {0.18}},
    {.name = "DIMCEN", .type = kDouble, .dxf = 141, .dwg = "BD", .dwgFrom = OdDb::vAC15, .def = {0.09}},
    {.name = "DIMTSZ", .type = kDouble, .dxf = 142, .dwg = "BD", .dwgFrom = OdDb::vAC15, .def = {0}},
    {.name = "DIMALTF", .type = kDouble, .dxf = 143, .dwg = "BD", .dwgFrom = OdDb::vAC15, .def = {25.4}},
    {.name = "DIMLFAC", .type = kDouble, .dxf = 144, .dwg = "BD", .dwgFrom = OdDb::vAC15, .def = {1.0}},
    {.name = "DIMTVP", .type = kDouble, .dxf = 145, .dwg = "BD", .dwgFrom = OdDb::vAC15, .def = {0}},
    {.name = "DIMTFAC", .type = kDouble, .dxf = 146, .dwg = "BD", .dwgFrom = OdDb::vAC15, .def = {1.0}},
    {.name = "DIMGAP", .type = kDouble, .dxf = 147, .dwg = "BD", .dwgFrom = OdDb::vAC15, .def = {0.09}},
    {.name = "DIMALTRND", .type = kDouble, .dxf = 148, .dwg = "BD", .dwgFrom = OdDb::vAC15, .def = {0}},
    {.name = "DIMALT", .type = kBool, .dxf = 170, .dwg = "B", .dwgFrom = OdDb::vAC15, .def = {0}},
    {.name = "DIMALTD", .type = kInt16, .dxf = 171, .dwg = "BS", .dwgFrom = OdDb::vAC15, .def = {2}},
    {.name = "DIMTOFL", .type = kBool, .dxf = 172, .dwg = "B", .dwgFrom = OdDb::vAC15, .def = {0}},
    {.name = "DIMSAH", .type = kBool, .dxf = 173, .dwg = "B", .dwgFrom = OdDb::vAC15, .def = {0}},
    {.name = "DIMTIX", .type = kBool, .dxf = 174, .dwg = "B", .dwgFrom = OdDb::vAC15, .def = {0}},
    {.name = "DIMSOXD", .type = kBool, .dxf = 175, .dwg = "B", .dwgFrom = OdDb::vAC15, .def = {0}},
    {.name = "DIMCLRD", .type = kInt16, .dxf = 176, .dwg = "CMC", .dwgFrom = OdDb::vAC15, .def = {0}},
    {.name = "DIMCLRE", .type = kInt16, .dxf = 177, .dwg = "CMC", .dwgFrom = OdDb::vAC15, .def = {0}},
    {.name = "DIMCLRT", .type = kInt16, .dxf = 178, .dwg = "CMC", .dwgFrom = OdDb::vAC15, .def = {0}},
    {.name = "DIMADEC", .type = kInt16, .dxf = 179, .dwg = "BS", .dwgFrom = OdDb::vAC15, .def = {0}},
    {.name = "DIMDEC", .type = kInt16, .dxf = 271, .dwg = "BS", .dwgFrom = OdDb::vAC15, .def = {4}},
    {.name = "DIMTDEC", .type = kInt16, .dxf = 272, .dwg = "BS", .dwgFrom = OdDb::vAC15, .def = {4}},
    {.name = "DIMALTU", .type = kInt16, .dxf = 273, .dwg = "BS", .dwgFrom = OdDb::vAC15, .def = {2}},
    {.name = "DIMALTTD", .type = kInt16, .dxf = 274, .dwg = "BS", .dwgFrom = OdDb::vAC15, .def = {2}},
    {.name = "DIMAUNIT", .type = kInt16, .dxf = 275, .dwg = "BS", .dwgFrom = OdDb::vAC15, .def = {0}},
    {.name = "DIMFRAC", .type = kInt16, .dxf = 276, .dwg = "BS", .dwgFrom = OdDb::vAC15, .def = {0}},
    {.name = "DIMLUNIT", .type = kInt16, .dxf = 277, .dwg = "BS", .dwgFrom = OdDb::vAC15, .def = {2}},
    {.name = "DIMDSEP", .type = kInt16, .dxf = 278, .dwg = "BS", .dwgFrom = OdDb::vAC15, .def = {46}},
    {.name = "DIMTMOVE", .type = kInt16, .dxf = 279, .dwg = "BS", .dwgFrom = OdDb::vAC15, .def = {0}},
    {.name = "DIMJUST", .type = kInt16, .dxf = 280, .dwg = "BS", .dwgFrom = OdDb::vAC15, .def = {0}},
    {.name = "DIMSD1", .type = kBool, .dxf = 281, .dwg = "B", .dwgFrom = OdDb::vAC15, .def = {0}},
    {.name = "DIMSD2", .type = kBool, .dxf = 282, .dwg = "B", .dwgFrom = OdDb::vAC15, .def = {0}},
    {.name = "DIMTOLJ", .type = kInt16, .dxf = 283, .dwg = "BS", .dwgFrom = OdDb::vAC15, .def = {1}},
    {.name = "DIMTZIN", .type = kInt16, .dxf = 284, .dwg = "BS", .dwgFrom = OdDb::vAC15, .def = {0}},
    {.name = "DIMALTZ", .type = kInt16, .dxf = 285, .dwg = "BS", .dwgFrom = OdDb::vAC15, .def = {0}},
    {.name = "DIMALTTZ", .type = kInt16, .dxf = 286, .dwg = "BS", .dwgFrom = OdDb::vAC15, .def = {0}},
    {.name = "DIMUPT", .type = kBool, .dxf = 288, .dwg = "B", .dwgFrom = OdDb::vAC15, .def = {0}},
    {.name = "DIMATFIT", .type = kInt16, .dxf = 289, .dwg = "BS", .dwgFrom = OdDb::vAC15, .def = {3}},
    {.name = "DIMFXLON", .type = kBool, .dxf = 290, .dwg = "B", .dwgFrom = OdDb::vAC21, .def = {0}},
    {.name = "DIMTXTDIRECTION", .type = kBool, .dxf = 294, .dwg = "B", .dwgFrom = OdDb::vAC24, .def = {0}},
    {.name = "DIMALTMZF", .type = kDouble, .dxf = -1, .dwg = "BD", .dwgFrom = OdDb::vAC24, .def = {0}},
    {.name = "DIMALTMZS", .type = kString, .dxf = -1, .dwg = "T", .dwgFrom = OdDb::vAC24},
    {.name = "DIMMZF", .type = kDouble, .dxf = -1, .dwg = "BD", .dwgFrom = OdDb::vAC24, .def = {0}},
    {.name = "DIMMZS", .type = kString, .dxf = -1, .dwg = "T", .dwgFrom = OdDb::vAC24},
    {.name = "DIMLWD", .type = kInt16, .dxf = 371, .dwg = "BS", .dwgFrom = OdDb::vAC15, .def = {-2}},
    {.name = "DIMLWE", .type = kInt16, .dxf = 372, .dwg = "BS", .dwgFrom = OdDb::vAC15, .def = {-2}},
    {.name = "dwgFlag", .type = kBool, .dxf = -1, .dwg = "B", .dwgFrom = OdDb::vAC12},
    {.name = "DIMTXSTY",
     .type = kObjectId,
     .dxf = 340,
     .dwg = "H",
     .dwgFrom = OdDb::vAC12,
     .flags = kDxfSkipDefault},
    {.name = "DIMLDRBLK",
     .type = kObjectId,
     .dxf = 341,
     .dwg = "H",
     .dwgFrom = OdDb::vAC15,
     .flags = kDxfSkipDefault},
    {.name = "DIMBLK",
     .type = kObjectId,
     .dxf = 342,
     .dwg = "H",
     .dwgFrom = OdDb::vAC15,
     .flags = kDxfSkipDefault},
    {.name = "DIMBLK1",
     .type = kObjectId,
     .dxf = 343,
     .dwg = "H",
     .dwgFrom = OdDb::vAC15,
     .flags = kDxfSkipDefault},
    {.name = "DIMBLK2",
     .type = kObjectId,
     .dxf = 344,
     .dwg = "H",
     .dwgFrom = OdDb::vAC15,
     .flags = kDxfSkipDefault},
    {.name = "DIMLTYPE",
     .type = kObjectId,
     .dxf = 345,
     .dwg = "H",
     .dwgFrom = OdDb::vAC21,
     .flags = kDxfSkipDefault},
    {.name = "DIMLTEX1",
     .type = kObjectId,
     .dxf = 346,
     .dwg = "H",
     .dwgFrom = OdDb::vAC21,
     .flags = kDxfSkipDefault},
    {.name = "DIMLTEX2",
     .type = kObjectId,
     .dxf = 347,
     .dwg = "H",
     .dwgFrom = OdDb::vAC21,
     .flags = kDxfSkipDefault},
};

// Reads the old record into the same rows that later files fill one by one, so getVar and the
// accessors work alike for both layouts.
OdResult r13In(OdDbObject* o, OdDbDwgFiler* f) {
    for (const auto& v : kR13Order) {
        int row = o->findField(v.name);
        // The entry's own code wins over the row's. DIMSCALE has an empty code and takes BD from
        // its row; DIMALTD is read as RC although its row says BS.
        std::string code = v.code[0] ? v.code : (row >= 0 ? o->fieldDef(unsigned(row)).dwg : "");
        OdDbFieldValue value;
        if (code == "B")
            value = f->rdB();
        else if (code == "RC")
            value = std::int64_t(f->rdRC());
        else if (code == "BS")
            value = std::int64_t(f->rdBS());
        else if (code == "BD")
            value = f->rdBD();
        else if (code == "T")
            value = f->rdT();
        else if (code == "CMC") {
            // A colour row holds an integer, so the colour is kept as its index; r13Out builds a
            // colour again from that index.
            OdCmColor c;
            f->rdCMC(c);
            value = std::int64_t(c.colorIndex());
        }
        // Tested before the value is stored, so a failed read does not reach the row. Rows filled
        // by earlier entries keep their new values, which leaves the style partly read when this
        // returns an error.
        if (f->isError())
            return eDwgObjectImproperlyRead;
        // The value has been read by now even if no row takes it. Skipping the read for DIMFIT or
        // DIMUNIT instead would make the next entry start at the wrong bit.
        if (row >= 0)
            o->setField(unsigned(row), value);
    }
    return eOk;
}

// Writes the entries in the order in which r13In reads them and picks the code by the same rule. A
// change to the codes or to the order of steps in one function has to be made in the other too.
void r13Out(const OdDbObject* o, OdDbDwgFiler* f) {
    for (const auto& v : kR13Order) {
        int row = o->findField(v.name);
        std::string code = v.code[0] ? v.code : (row >= 0 ? o->fieldDef(unsigned(row)).dwg : "");
        // A row of -1 wraps round to a very large number here, so r may be used only after row >=
        // 0 has been tested, as each branch below does.
        unsigned r = unsigned(row);
        // An entry without a row still goes out, as false, zero or empty text, to hold its place:
        // DIMFIT is written as an RC of 0 and DIMUNIT as a BS of 0. The RC branch keeps just the
        // low 8 bits of the row's integer, so those variables need values from 0 to 255.
        if (code == "B")
            f->wrB(row >= 0 && o->fieldBool(r));
        else if (code == "RC")
            f->wrRC(std::uint8_t(row >= 0 ? o->fieldInt(r) : 0));
        else if (code == "BS")
            f->wrBS(std::int16_t(row >= 0 ? o->fieldInt(r) : 0));
        else if (code == "BD")
            f->wrBD(row >= 0 ? o->fieldDouble(r) : 0.0);
        else if (code == "T")
            f->wrT(row >= 0 ? o->fieldString(r) : OdString());
        else if (code == "CMC")
            f->wrCMC(OdCmColor::fromACI(std::int16_t(row >= 0 ? o->fieldInt(r) : 0)));
    }
}

}  // namespace

const OdDbFieldTable& OdDbDimStyleTableRecord::fields() {
    // Built on the first call, after the base class's table, whose rows come first. That is why
    // kR13Data equals the base class's kFieldCount, and why a row's index here is not its index in
    // kRows.
    static const OdDbFieldTable table(&OdDbSymbolTableRecord::fields(), kRows);
    return table;
}

// The name is put in upper case before the lookup, so "dimscale" and "DIMSCALE" find the same row.
// On eKeyNotFound the caller's value is left as it was.
OdResult OdDbDimStyleTableRecord::getVar(const OdString& name, OdDbFieldValue& value) const {
    int row = findField(name.upper().toUtf8());
    // The first row to pass is kDIMPOST. The test turns away an unknown name, whose row is
    // negative, and also the inherited rows and r13Data, which are not variables. Both sides are
    // int so that a negative row compares as smaller.
    if (row < int(kR13Data) + 1)
        return eKeyNotFound;
    value = getField(unsigned(row));
    return eOk;
}

// Finds the row as getVar does and turns away the same names. The result of setField is passed on,
// so a caller has to check it even for a name that is known to exist.
OdResult OdDbDimStyleTableRecord::setVar(const OdString& name, const OdDbFieldValue& value) {
    int row = findField(name.upper().toUtf8());
    if (row < int(kR13Data) + 1)
        return eKeyNotFound;
    return setField(unsigned(row), value);
}

// Writes the opening groups by hand, because the handle goes out under another group than in other
// records, and leaves the variables to the row table.
void OdDbDimStyleTableRecord::dxfOutFields(OdDbDxfFiler* filer) const {
    // Dimension styles carry their handle in 105 instead of 5.
    bool r12 = filer->dwgVersion() <= OdDb::vAC09;
    filer->wrHandle(105, getDbHandle());
    // Owner handles and subclass markers came into DXF with R13, so files for R12 and older go
    // without them.
    if (!r12) {
        filer->wrObjectId(330, ownerId());
        filer->wrSubclassMarker(L"AcDbSymbolTableRecord");
        filer->wrSubclassMarker(L"AcDbDimStyleTableRecord");
    }
    filer->wrString(2, getName());
    filer->wrInt16(70, std::int16_t(flags()));
    // Starts after the inherited rows, because the name and the flags have just gone out as groups
    // 2 and 70. The r13Data row comes first in this range but has DWG callbacks alone.
    dxfOutRows(filer, kR13Data, dxfSubclass());
}
