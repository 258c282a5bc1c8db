#include "kit/io/dwgw/DwgHeaderWriter.h"

#include <string>
#include <string_view>

#include "kit/db/DbDatabase.h"
#include "kit/io/dwgw/DwgBitWriter.h"
#include "kit/io/dwgw/DwgObjectWriter.h"

namespace kit::dwg {

namespace {

enum class K : uint8_t { B, BS, BL, BD, T, Time, CMC, H, Seed, P2, P3, Flags, PsnId };

struct Row {
    const char* name;  // "": a value of unknown use, written as `num`/`text`; "*...": a root object
    K kind;
    uint8_t code;  // handle code
    double num;
    const wchar_t* text;
};

// The variables of an R2000 header in file order.
constexpr Row kRows[] = {
    {"", K::BD, 0, 412148564080.0, L""},
    {"", K::BD, 0, 1.0, L""},
    {"", K::BD, 0, 1.0, L""},
    {"", K::BD, 0, 1.0, L""},
    {"", K::T, 0, 0, L"m"},
    {"", K::T, 0, 0, L""},
    {"", K::T, 0, 0, L""},
    {"", K::T, 0, 0, L""},
    {"", K::BL, 0, 24, L""},
    {"", K::BL, 0, 0, L""},
    {"*VX_CURRENT", K::H, 5, 0, L""},
    {"DIMASO", K::B, 0, 0, L""},
    {"DIMSHO", K::B, 0, 0, L""},
    {"PLINEGEN", K::B, 0, 0, L""},
    {"ORTHOMODE", K::B, 0, 0, L""},
    {"REGENMODE", K::B, 0, 0, L""},
    {"FILLMODE", K::B, 0, 0, L""},
    {"QTEXTMODE", K::B, 0, 0, L""},
    {"PSLTSCALE", K::B, 0, 0, L""},
    {"LIMCHECK", K::B, 0, 0, L""},
    {"USRTIMER", K::B, 0, 0, L""},
    {"SKPOLY", K::B, 0, 0, L""},
    {"ANGDIR", K::B, 0, 0, L""},
    {"SPLFRAME", K::B, 0, 0, L""},
    {"MIRRTEXT", K::B, 0, 0, L""},
    {"WORLDVIEW", K::B, 0, 0, L""},
    {"TILEMODE", K::B, 0, 0, L""},
    {"PLIMCHECK", K::B, 0, 0, L""},
    {"VISRETAIN", K::B, 0, 0, L""},
    {"DISPSILH", K::B, 0, 0, L""},
    {"PELLIPSE", K::B, 0, 0, L""},
    {"PROXYGRAPHICS", K::BS, 0, 0, L""},
    {"TREEDEPTH", K::BS, 0, 0, L""},
    {"LUNITS", K::BS, 0, 0, L""},
    {"LUPREC", K::BS, 0, 0, L""},
    {"AUNITS", K::BS, 0, 0, L""},
    {"AUPREC", K::BS, 0, 0, L""},
    {"ATTMODE", K::BS, 0, 0, L""},
    {"PDMODE", K::BS, 0, 0, L""},
    {"USERI1", K::BS, 0, 0, L""},
    {"USERI2", K::BS, 0, 0, L""},
    {"USERI3", K::BS, 0, 0, L""},
    {"USERI4", K::BS, 0, 0, L""},
    {"USERI5", K::BS, 0, 0, L""},
    {"SPLINESEGS", K::BS, 0, 0, L""},
    {"SURFU", K::BS, 0, 0, L""},
    {"SURFV", K::BS, 0, 0, L""},
    {"SURFTYPE", K::BS, 0, 0, L""},
    {"SURFTAB1", K::BS, 0, 0, L""},
    {"SURFTAB2", K::BS, 0, 0, L""},
    {"SPLINETYPE", K::BS, 0, 0, L""},
    {"SHADEDGE", K::BS, 0, 0, L""},
    {"SHADEDIF", K::BS, 0, 0, L""},
    {"UNITMODE", K::BS, 0, 0, L""},
    {"MAXACTVP", K::BS, 0, 0, L""},
    {"ISOLINES", K::BS, 0, 0, L""},
    {"CMLJUST", K::BS, 0, 0, L""},
    {"TEXTQLTY", K::BS, 0, 0, L""},
    {"LTSCALE", K::BD, 0, 0, L""},
    {"TEXTSIZE", K::BD, 0, 0, L""},
    {"TRACEWID", K::BD, 0, 0, L""},
    {"SKETCHINC", K::BD, 0, 0, L""},
    {"FILLETRAD", K::BD, 0, 0, L""},
    {"THICKNESS", K::BD, 0, 0, L""},
    {"ANGBASE", K::BD, 0, 0, L""},
    {"PDSIZE", K::BD, 0, 0, L""},
    {"PLINEWID", K::BD, 0, 0, L""},
    {"USERR1", K::BD, 0, 0, L""},
    {"USERR2", K::BD, 0, 0, L""},
    {"USERR3", K::BD, 0, 0, L""},
    {"USERR4", K::BD, 0, 0, L""},
    {"USERR5", K::BD, 0, 0, L""},
    {"CHAMFERA", K::BD, 0, 0, L""},
    {"CHAMFERB", K::BD, 0, 0, L""},
    {"CHAMFERC", K::BD, 0, 0, L""},
    {"CHAMFERD", K::BD, 0, 0, L""},
    {"FACETRES", K::BD, 0, 0, L""},
    {"CMLSCALE", K::BD, 0, 0, L""},
    {"CELTSCALE", K::BD, 0, 0, L""},
    {"MENU", K::T, 0, 0, L""},
    {"TDUCREATE", K::Time, 0, 0, L""},
    {"TDUUPDATE", K::Time, 0, 0, L""},
    {"TDINDWG", K::Time, 0, 0, L""},
    {"TDUSRTIMER", K::Time, 0, 0, L""},
    {"CECOLOR", K::CMC, 0, 0, L""},
    {"HANDSEED", K::Seed, 0, 0, L""},
    {"CLAYER", K::H, 5, 0, L""},
    {"TEXTSTYLE", K::H, 5, 0, L""},
    {"CELTYPE", K::H, 5, 0, L""},
    {"DIMSTYLE", K::H, 5, 0, L""},
    {"CMLSTYLE", K::H, 5, 0, L""},
    {"PSVPSCALE", K::BD, 0, 0, L""},
    {"PINSBASE", K::P3, 0, 0, L""},
    {"PEXTMIN", K::P3, 0, 0, L""},
    {"PEXTMAX", K::P3, 0, 0, L""},
    {"PLIMMIN", K::P2, 0, 0, L""},
    {"PLIMMAX", K::P2, 0, 0, L""},
    {"PELEVATION", K::BD, 0, 0, L""},
    {"PUCSORG", K::P3, 0, 0, L""},
    {"PUCSXDIR", K::P3, 0, 0, L""},
    {"PUCSYDIR", K::P3, 0, 0, L""},
    {"PUCSNAME", K::H, 5, 0, L""},
    {"PUCSORTHOREF", K::H, 5, 0, L""},
    {"PUCSORTHOVIEW", K::BS, 0, 0, L""},
    {"PUCSBASE", K::H, 5, 0, L""},
    {"PUCSORGTOP", K::P3, 0, 0, L""},
    {"PUCSORGBOTTOM", K::P3, 0, 0, L""},
    {"PUCSORGLEFT", K::P3, 0, 0, L""},
    {"PUCSORGRIGHT", K::P3, 0, 0, L""},
    {"PUCSORGFRONT", K::P3, 0, 0, L""},
    {"PUCSORGBACK", K::P3, 0, 0, L""},
    {"INSBASE", K::P3, 0, 0, L""},
    {"EXTMIN", K::P3, 0, 0, L""},
    {"EXTMAX", K::P3, 0, 0, L""},
    {"LIMMIN", K::P2, 0, 0, L""},
    {"LIMMAX", K::P2, 0, 0, L""},
    {"ELEVATION", K::BD, 0, 0, L""},
    {"UCSORG", K::P3, 0, 0, L""},
    {"UCSXDIR", K::P3, 0, 0, L""},
    {"UCSYDIR", K::P3, 0, 0, L""},
    {"UCSNAME", K::H, 5, 0, L""},
    {"UCSORTHOREF", K::H, 5, 0, L""},
    {"UCSORTHOVIEW", K::BS, 0, 0, L""},
    {"UCSBASE", K::H, 5, 0, L""},
    {"UCSORGTOP", K::P3, 0, 0, L""},
    {"UCSORGBOTTOM", K::P3, 0, 0, L""},
    {"UCSORGLEFT", K::P3, 0, 0, L""},
    {"UCSORGRIGHT", K::P3, 0, 0, L""},
    {"UCSORGFRONT", K::P3, 0, 0, L""},
    {"UCSORGBACK", K::P3, 0, 0, L""},
    {"DIMPOST", K::T, 0, 0, L""},
    {"DIMAPOST", K::T, 0, 0, L""},
    {"DIMSCALE", K::BD, 0, 0, L""},
    {"DIMASZ", K::BD, 0, 0, L""},
    {"DIMEXO", K::BD, 0, 0, L""},
    {"DIMDLI", K::BD, 0, 0, L""},
    {"DIMEXE", K::BD, 0, 0, L""},
    {"DIMRND", K::BD, 0, 0, L""},
    {"DIMDLE", K::BD, 0, 0, L""},
    {"DIMTP", K::BD, 0, 0, L""},
    {"DIMTM", K::BD, 0, 0, L""},
    {"DIMTOL", K::B, 0, 0, L""},
    {"DIMLIM", K::B, 0, 0, L""},
    {"DIMTIH", K::B, 0, 0, L""},
    {"DIMTOH", K::B, 0, 0, L""},
    {"DIMSE1", K::B, 0, 0, L""},
    {"DIMSE2", K::B, 0, 0, L""},
    {"DIMTAD", K::BS, 0, 0, L""},
    {"DIMZIN", K::BS, 0, 0, L""},
    {"DIMAZIN", K::BS, 0, 0, L""},
    {"DIMTXT", K::BD, 0, 0, L""},
    {"DIMCEN", K::BD, 0, 0, L""},
    {"DIMTSZ", K::BD, 0, 0, L""},
    {"DIMALTF", K::BD, 0, 0, L""},
    {"DIMLFAC", K::BD, 0, 0, L""},
    {"DIMTVP", K::BD, 0, 0, L""},
    {"DIMTFAC", K::BD, 0, 0, L""},
    {"DIMGAP", K::BD, 0, 0, L""},
    {"DIMALTRND", K::BD, 0, 0, L""},
    {"DIMALT", K::B, 0, 0, L""},
    {"DIMALTD", K::BS, 0, 0, L""},
    {"DIMTOFL", K::B, 0, 0, L""},
    {"DIMSAH", K::B, 0, 0, L""},
    {"DIMTIX", K::B, 0, 0, L""},
    {"DIMSOXD", K::B, 0, 0, L""},
    {"DIMCLRD", K::CMC, 0, 0, L""},
    {"DIMCLRE", K::CMC, 0, 0, L""},
    {"DIMCLRT", K::CMC, 0, 0, L""},
    {"DIMADEC", K::BS, 0, 0, L""},
    {"DIMDEC", K::BS, 0, 0, L""},
    {"DIMTDEC", K::BS, 0, 0, L""},
    {"DIMALTU", K::BS, 0, 0, L""},
    {"DIMALTTD", K::BS, 0, 0, L""},
    {"DIMAUNIT", K::BS, 0, 0, L""},
    {"DIMFRAC", K::BS, 0, 0, L""},
    {"DIMLUNIT", K::BS, 0, 0, L""},
    {"DIMDSEP", K::BS, 0, 0, L""},
    {"DIMTMOVE", K::BS, 0, 0, L""},
    {"DIMJUST", K::BS, 0, 0, L""},
    {"DIMSD1", K::B, 0, 0, L""},
    {"DIMSD2", K::B, 0, 0, L""},
    {"DIMTOLJ", K::BS, 0, 0, L""},
    {"DIMTZIN", K::BS, 0, 0, L""},
    {"DIMALTZ", K::BS, 0, 0, L""},
    {"DIMALTTZ", K::BS, 0, 0, L""},
    {"DIMUPT", K::B, 0, 0, L""},
    {"DIMATFIT", K::BS, 0, 0, L""},
    {"DIMTXSTY", K::H, 5, 0, L""},
    {"DIMLDRBLK", K::H, 5, 0, L""},
    {"DIMBLK", K::H, 5, 0, L""},
    {"DIMBLK1", K::H, 5, 0, L""},
    {"DIMBLK2", K::H, 5, 0, L""},
    {"DIMLWD", K::BS, 0, 0, L""},
    {"DIMLWE", K::BS, 0, 0, L""},
    {"*BLOCK_CONTROL", K::H, 3, 0, L""},
    {"*LAYER_CONTROL", K::H, 3, 0, L""},
    {"*STYLE_CONTROL", K::H, 3, 0, L""},
    {"*LTYPE_CONTROL", K::H, 3, 0, L""},
    {"*VIEW_CONTROL", K::H, 3, 0, L""},
    {"*UCS_CONTROL", K::H, 3, 0, L""},
    {"*VPORT_CONTROL", K::H, 3, 0, L""},
    {"*APPID_CONTROL", K::H, 3, 0, L""},
    {"*DIMSTYLE_CONTROL", K::H, 3, 0, L""},
    {"*VX_CONTROL", K::H, 3, 0, L""},
    {"*DICT_ACAD_GROUP", K::H, 5, 0, L""},
    {"*DICT_ACAD_MLINESTYLE", K::H, 5, 0, L""},
    {"*DICT_NAMED_OBJECTS", K::H, 5, 0, L""},
    {"TSTACKALIGN", K::BS, 0, 0, L""},
    {"TSTACKSIZE", K::BS, 0, 0, L""},
    {"HYPERLINKBASE", K::T, 0, 0, L""},
    {"STYLESHEET", K::T, 0, 0, L""},
    {"*DICT_ACAD_LAYOUT", K::H, 5, 0, L""},
    {"*DICT_ACAD_PLOTSETTINGS", K::H, 5, 0, L""},
    {"*DICT_ACAD_PLOTSTYLENAME", K::H, 5, 0, L""},
    {"*FLAGS", K::Flags, 0, 0, L""},
    {"INSUNITS", K::BS, 0, 0, L""},
    {"CEPSNTYPE", K::BS, 0, 0, L""},
    {"CPSNID", K::PsnId, 5, 0, L""},
    {"FINGERPRINTGUID", K::T, 0, 0, L""},
    {"VERSIONGUID", K::T, 0, 0, L""},
    {"*PAPER_SPACE", K::H, 5, 0, L""},
    {"*MODEL_SPACE", K::H, 5, 0, L""},
    {"*LTYPE_BYLAYER", K::H, 5, 0, L""},
    {"*LTYPE_BYBLOCK", K::H, 5, 0, L""},
    {"*LTYPE_CONTINUOUS", K::H, 5, 0, L""},
    {"", K::BS, 0, 0, L""},
    {"", K::BS, 0, 0, L""},
    {"", K::BS, 0, 0, L""},
    {"", K::BS, 0, 0, L""},
};

uint64_t handleOf(const OdDbObjectId& id) {
    return id.isNull() ? 0 : static_cast<uint64_t>(id.getHandle());
}

double numberOf(const OdDbFieldValue& v, double def) {
    if (auto b = std::get_if<bool>(&v))
        return *b ? 1.0 : 0.0;
    if (auto i = std::get_if<std::int64_t>(&v))
        return double(*i);
    if (auto d = std::get_if<double>(&v))
        return *d;
    return def;
}

int64_t intOf(const OdDbFieldValue& v, int64_t def) {
    if (auto b = std::get_if<bool>(&v))
        return *b ? 1 : 0;
    if (auto i = std::get_if<std::int64_t>(&v))
        return *i;
    if (auto d = std::get_if<double>(&v))
        return int64_t(*d);
    return def;
}

uint64_t rootHandle(OdDbDatabase* db, std::string_view name) {
    using namespace OdDbField;
    struct Control {
        std::string_view name;
        Table table;
    };
    static constexpr Control kControls[] = {
        {"*BLOCK_CONTROL", kBlockTable},      {"*LAYER_CONTROL", kLayerTable},
        {"*STYLE_CONTROL", kTextStyleTable},  {"*LTYPE_CONTROL", kLinetypeTable},
        {"*VIEW_CONTROL", kViewTable},        {"*UCS_CONTROL", kUCSTable},
        {"*VPORT_CONTROL", kViewportTable},   {"*APPID_CONTROL", kRegAppTable},
        {"*DIMSTYLE_CONTROL", kDimStyleTable}};
    for (const Control& c : kControls)
        if (c.name == name)
            return handleOf(db->getSymbolTableId(c.table));
    if (name == "*DICT_NAMED_OBJECTS")
        return handleOf(db->getNamedObjectsDictionaryId());
    if (name.rfind("*DICT_", 0) == 0) {
        std::string key(name.substr(6));
        return handleOf(db->getNamedDictionaryId(OdString::fromUtf8(key)));
    }
    if (name == "*PAPER_SPACE")
        return handleOf(db->getPaperSpaceId());
    if (name == "*MODEL_SPACE")
        return handleOf(db->getModelSpaceId());
    if (name == "*LTYPE_BYLAYER")
        return handleOf(db->getLinetypeByLayerId());
    if (name == "*LTYPE_BYBLOCK")
        return handleOf(db->getLinetypeByBlockId());
    if (name == "*LTYPE_CONTINUOUS")
        return handleOf(db->getLinetypeContinuousId());
    // The VX table and the current viewport entity header are not kept.
    return 0;
}

// The packed FLAGS word: current lineweight, end caps, joins and a few switches.
uint32_t flagsWord(OdDbDatabase* db) {
    auto var = [db](const wchar_t* name, int64_t def) { return intOf(db->getSysVar(OdString(name)), def); };
    uint32_t w = dwgLineweightIndex(int(var(L"CELWEIGHT", -1))) & 0x1F;
    w |= uint32_t(var(L"ENDCAPS", 0) & 3) << 5;
    w |= uint32_t(var(L"JOINSTYLE", 0) & 3) << 7;
    if (!var(L"LWDISPLAY", 0))
        w |= 0x200;
    if (!var(L"XEDIT", 1))
        w |= 0x400;
    if (var(L"EXTNAMES", 1))
        w |= 0x800;
    if (var(L"PSTYLEMODE", 1))
        w |= 0x2000;
    if (var(L"OLESTARTUP", 0))
        w |= 0x4000;
    return w;
}

}  // namespace

std::vector<uint8_t> dwgWriteHeaderVarsR2000(OdDbDatabase* db, int codePage, const DwgHeaderExtras& extras) {
    DwgBitWriter w(DwgVersion::R2000);
    w.setCodePage(codePage);
    for (const Row& row : kRows) {
        const std::string_view name = row.name;
        OdDbFieldValue v;
        if (!name.empty() && name[0] != '*')
            v = db->getSysVar(OdString::fromUtf8(row.name));
        switch (row.kind) {
            case K::B:
                w.writeB(intOf(v, int64_t(row.num)) != 0);
                break;
            case K::BS:
                w.writeBS(static_cast<uint16_t>(intOf(v, int64_t(row.num))));
                break;
            case K::BL:
                w.writeBL(static_cast<uint32_t>(intOf(v, int64_t(row.num))));
                break;
            case K::BD:
                w.writeBD(numberOf(v, row.num));
                break;
            case K::T: {
                const OdString* s = std::get_if<OdString>(&v);
                w.writeTV(s ? std::wstring(s->c_str()) : std::wstring(row.text));
                break;
            }
            case K::Time:
                w.writeTimeBLL(numberOf(v, 0.0));
                break;
            case K::CMC: {
                DwgColor c;
                c.index = static_cast<int16_t>(intOf(v, 256));
                w.writeCMC(c);
                break;
            }
            case K::Seed:
                w.writeH(0, static_cast<uint64_t>(db->handseed()));
                break;
            case K::H:
                if (name.empty() || name[0] == '*') {
                    uint64_t h = name.empty() ? 0 : rootHandle(db, name);
                    if (name == "*VX_CONTROL")
                        h = extras.vxControl;
                    w.writeH(row.code, h);
                } else {
                    const OdDbObjectId* id = std::get_if<OdDbObjectId>(&v);
                    w.writeH(row.code, id ? handleOf(*id) : 0);
                }
                break;
            case K::PsnId:
                if (intOf(db->getSysVar(OdString(L"CEPSNTYPE")), 0) == 3) {
                    const OdDbObjectId* id = std::get_if<OdDbObjectId>(&v);
                    w.writeH(row.code, id ? handleOf(*id) : 0);
                }
                break;
            case K::P2: {
                const OdGePoint3d* p = std::get_if<OdGePoint3d>(&v);
                w.write2RD(p ? DwgPoint2{p->x, p->y} : DwgPoint2{});
                break;
            }
            case K::P3: {
                const OdGePoint3d* p = std::get_if<OdGePoint3d>(&v);
                w.write3BD(p ? DwgPoint3{p->x, p->y, p->z} : DwgPoint3{});
                break;
            }
            case K::Flags:
                w.writeBL(flagsWord(db));
                break;
        }
    }
    w.alignByte();
    std::vector<uint8_t> out = w.take();
    out.resize(w.position() / 8);
    return out;
}

}  // namespace kit::dwg
