#include "kit/io/dwg/DwgHeaderVars.h"

#include <cstring>

#include "kit/db/DbCodePages.h"
#include "kit/io/dwg/DwgChecksum.h"
#include "kit/io/dwg/DwgClasses.h"
#include "kit/io/dwg/DwgCodePage.h"
#include "kit/io/dwg/DwgSentinels.h"

namespace kit::dwg {

namespace {

using V = DwgVersion;

enum class Kind : uint8_t {
    B,
    BS,
    BL,
    BLL,
    BD,
    RC,
    T,     // text; string stream from 2007 on
    H,     // handle: inline before 2007, handle stream from 2007 on
    Seed,  // HANDSEED: always in the data stream
    CMC,
    Time,  // TIMEBLL
    P2RD,
    P3BD,
    Flags,  // the packed FLAGS word (CELWEIGHT, LWDISPLAY ...)
    PsnId,  // CPSNID, only when CEPSNTYPE == 3
};

struct Row {
    const char* name;  // nullptr: read and dropped
    Kind kind;
    V from;
    V to;
};

constexpr V kAll0 = V::R13;
constexpr V kAll1 = V::R2018;

// The header variables in file order.
constexpr Row kRows[] = {
    {"REQUIREDVERSIONS", Kind::BLL, V::R2013, kAll1},
    {nullptr, Kind::BD, kAll0, kAll1},
    {nullptr, Kind::BD, kAll0, kAll1},
    {nullptr, Kind::BD, kAll0, kAll1},
    {nullptr, Kind::BD, kAll0, kAll1},
    {nullptr, Kind::T, kAll0, kAll1},
    {nullptr, Kind::T, kAll0, kAll1},
    {nullptr, Kind::T, kAll0, kAll1},
    {nullptr, Kind::T, kAll0, kAll1},
    {nullptr, Kind::BL, kAll0, kAll1},
    {nullptr, Kind::BL, kAll0, kAll1},
    {nullptr, Kind::BS, V::R13, V::R14},
    {nullptr, Kind::H, V::R13, V::R2000},
    {"DIMASO", Kind::B, kAll0, kAll1},
    {"DIMSHO", Kind::B, kAll0, kAll1},
    {"DIMSAV", Kind::B, V::R13, V::R14},
    {"PLINEGEN", Kind::B, kAll0, kAll1},
    {"ORTHOMODE", Kind::B, kAll0, kAll1},
    {"REGENMODE", Kind::B, kAll0, kAll1},
    {"FILLMODE", Kind::B, kAll0, kAll1},
    {"QTEXTMODE", Kind::B, kAll0, kAll1},
    {"PSLTSCALE", Kind::B, kAll0, kAll1},
    {"LIMCHECK", Kind::B, kAll0, kAll1},
    {"BLIPMODE", Kind::B, V::R13, V::R14},
    {nullptr, Kind::B, V::R2004, kAll1},
    {"USRTIMER", Kind::B, kAll0, kAll1},
    {"SKPOLY", Kind::B, kAll0, kAll1},
    {"ANGDIR", Kind::B, kAll0, kAll1},
    {"SPLFRAME", Kind::B, kAll0, kAll1},
    {"ATTREQ", Kind::B, V::R13, V::R14},
    {"ATTDIA", Kind::B, V::R13, V::R14},
    {"MIRRTEXT", Kind::B, kAll0, kAll1},
    {"WORLDVIEW", Kind::B, kAll0, kAll1},
    {nullptr, Kind::B, V::R13, V::R14},
    {"TILEMODE", Kind::B, kAll0, kAll1},
    {"PLIMCHECK", Kind::B, kAll0, kAll1},
    {"VISRETAIN", Kind::B, kAll0, kAll1},
    {"DELOBJ", Kind::B, V::R13, V::R14},
    {"DISPSILH", Kind::B, kAll0, kAll1},
    {"PELLIPSE", Kind::B, kAll0, kAll1},
    {"PROXYGRAPHICS", Kind::BS, kAll0, kAll1},
    {"DRAGMODE", Kind::BS, V::R13, V::R14},
    {"TREEDEPTH", Kind::BS, kAll0, kAll1},
    {"LUNITS", Kind::BS, kAll0, kAll1},
    {"LUPREC", Kind::BS, kAll0, kAll1},
    {"AUNITS", Kind::BS, kAll0, kAll1},
    {"AUPREC", Kind::BS, kAll0, kAll1},
    {"OSMODE", Kind::BS, V::R13, V::R14},
    {"ATTMODE", Kind::BS, kAll0, kAll1},
    {"COORDS", Kind::BS, V::R13, V::R14},
    {"PDMODE", Kind::BS, kAll0, kAll1},
    {"PICKSTYLE", Kind::BS, V::R13, V::R14},
    {nullptr, Kind::BL, V::R2004, kAll1},
    {nullptr, Kind::BL, V::R2004, kAll1},
    {nullptr, Kind::BL, V::R2004, kAll1},
    {"USERI1", Kind::BS, kAll0, kAll1},
    {"USERI2", Kind::BS, kAll0, kAll1},
    {"USERI3", Kind::BS, kAll0, kAll1},
    {"USERI4", Kind::BS, kAll0, kAll1},
    {"USERI5", Kind::BS, kAll0, kAll1},
    {"SPLINESEGS", Kind::BS, kAll0, kAll1},
    {"SURFU", Kind::BS, kAll0, kAll1},
    {"SURFV", Kind::BS, kAll0, kAll1},
    {"SURFTYPE", Kind::BS, kAll0, kAll1},
    {"SURFTAB1", Kind::BS, kAll0, kAll1},
    {"SURFTAB2", Kind::BS, kAll0, kAll1},
    {"SPLINETYPE", Kind::BS, kAll0, kAll1},
    {"SHADEDGE", Kind::BS, kAll0, kAll1},
    {"SHADEDIF", Kind::BS, kAll0, kAll1},
    {"UNITMODE", Kind::BS, kAll0, kAll1},
    {"MAXACTVP", Kind::BS, kAll0, kAll1},
    {"ISOLINES", Kind::BS, kAll0, kAll1},
    {"CMLJUST", Kind::BS, kAll0, kAll1},
    {"TEXTQLTY", Kind::BS, kAll0, kAll1},
    {"LTSCALE", Kind::BD, kAll0, kAll1},
    {"TEXTSIZE", Kind::BD, kAll0, kAll1},
    {"TRACEWID", Kind::BD, kAll0, kAll1},
    {"SKETCHINC", Kind::BD, kAll0, kAll1},
    {"FILLETRAD", Kind::BD, kAll0, kAll1},
    {"THICKNESS", Kind::BD, kAll0, kAll1},
    {"ANGBASE", Kind::BD, kAll0, kAll1},
    {"PDSIZE", Kind::BD, kAll0, kAll1},
    {"PLINEWID", Kind::BD, kAll0, kAll1},
    {"USERR1", Kind::BD, kAll0, kAll1},
    {"USERR2", Kind::BD, kAll0, kAll1},
    {"USERR3", Kind::BD, kAll0, kAll1},
    {"USERR4", Kind::BD, kAll0, kAll1},
    {"USERR5", Kind::BD, kAll0, kAll1},
    {"CHAMFERA", Kind::BD, kAll0, kAll1},
    {"CHAMFERB", Kind::BD, kAll0, kAll1},
    {"CHAMFERC", Kind::BD, kAll0, kAll1},
    {"CHAMFERD", Kind::BD, kAll0, kAll1},
    {"FACETRES", Kind::BD, kAll0, kAll1},
    {"CMLSCALE", Kind::BD, kAll0, kAll1},
    {"CELTSCALE", Kind::BD, kAll0, kAll1},
    {"MENU", Kind::T, kAll0, kAll1},
    {"TDUCREATE", Kind::Time, kAll0, kAll1},
    {"TDUUPDATE", Kind::Time, kAll0, kAll1},
    {nullptr, Kind::BL, V::R2004, kAll1},
    {nullptr, Kind::BL, V::R2004, kAll1},
    {nullptr, Kind::BL, V::R2004, kAll1},
    {"TDINDWG", Kind::Time, kAll0, kAll1},
    {"TDUSRTIMER", Kind::Time, kAll0, kAll1},
    {"CECOLOR", Kind::CMC, kAll0, kAll1},
    {"HANDSEED", Kind::Seed, kAll0, kAll1},
    {"CLAYER", Kind::H, kAll0, kAll1},
    {"TEXTSTYLE", Kind::H, kAll0, kAll1},
    {"CELTYPE", Kind::H, kAll0, kAll1},
    {"CMATERIAL", Kind::H, V::R2007, kAll1},
    {"DIMSTYLE", Kind::H, kAll0, kAll1},
    {"CMLSTYLE", Kind::H, kAll0, kAll1},
    {"PSVPSCALE", Kind::BD, V::R2000, kAll1},
    {"PINSBASE", Kind::P3BD, kAll0, kAll1},
    {"PEXTMIN", Kind::P3BD, kAll0, kAll1},
    {"PEXTMAX", Kind::P3BD, kAll0, kAll1},
    {"PLIMMIN", Kind::P2RD, kAll0, kAll1},
    {"PLIMMAX", Kind::P2RD, kAll0, kAll1},
    {"PELEVATION", Kind::BD, kAll0, kAll1},
    {"PUCSORG", Kind::P3BD, kAll0, kAll1},
    {"PUCSXDIR", Kind::P3BD, kAll0, kAll1},
    {"PUCSYDIR", Kind::P3BD, kAll0, kAll1},
    {"PUCSNAME", Kind::H, kAll0, kAll1},
    {"PUCSORTHOREF", Kind::H, V::R2000, kAll1},
    {"PUCSORTHOVIEW", Kind::BS, V::R2000, kAll1},
    {"PUCSBASE", Kind::H, V::R2000, kAll1},
    {"PUCSORGTOP", Kind::P3BD, V::R2000, kAll1},
    {"PUCSORGBOTTOM", Kind::P3BD, V::R2000, kAll1},
    {"PUCSORGLEFT", Kind::P3BD, V::R2000, kAll1},
    {"PUCSORGRIGHT", Kind::P3BD, V::R2000, kAll1},
    {"PUCSORGFRONT", Kind::P3BD, V::R2000, kAll1},
    {"PUCSORGBACK", Kind::P3BD, V::R2000, kAll1},
    {"INSBASE", Kind::P3BD, kAll0, kAll1},
    {"EXTMIN", Kind::P3BD, kAll0, kAll1},
    {"EXTMAX", Kind::P3BD, kAll0, kAll1},
    {"LIMMIN", Kind::P2RD, kAll0, kAll1},
    {"LIMMAX", Kind::P2RD, kAll0, kAll1},
    {"ELEVATION", Kind::BD, kAll0, kAll1},
    {"UCSORG", Kind::P3BD, kAll0, kAll1},
    {"UCSXDIR", Kind::P3BD, kAll0, kAll1},
    {"UCSYDIR", Kind::P3BD, kAll0, kAll1},
    {"UCSNAME", Kind::H, kAll0, kAll1},
    {"UCSORTHOREF", Kind::H, V::R2000, kAll1},
    {"UCSORTHOVIEW", Kind::BS, V::R2000, kAll1},
    {"UCSBASE", Kind::H, V::R2000, kAll1},
    {"UCSORGTOP", Kind::P3BD, V::R2000, kAll1},
    {"UCSORGBOTTOM", Kind::P3BD, V::R2000, kAll1},
    {"UCSORGLEFT", Kind::P3BD, V::R2000, kAll1},
    {"UCSORGRIGHT", Kind::P3BD, V::R2000, kAll1},
    {"UCSORGFRONT", Kind::P3BD, V::R2000, kAll1},
    {"UCSORGBACK", Kind::P3BD, V::R2000, kAll1},
    {"DIMPOST", Kind::T, V::R2000, kAll1},
    {"DIMAPOST", Kind::T, V::R2000, kAll1},
    {"DIMALTMZS", Kind::T, V::R2010, kAll1},  // string stream only
    {"DIMMZS", Kind::T, V::R2010, kAll1},
    {"DIMTOL", Kind::B, V::R13, V::R14},
    {"DIMLIM", Kind::B, V::R13, V::R14},
    {"DIMTIH", Kind::B, V::R13, V::R14},
    {"DIMTOH", Kind::B, V::R13, V::R14},
    {"DIMSE1", Kind::B, V::R13, V::R14},
    {"DIMSE2", Kind::B, V::R13, V::R14},
    {"DIMALT", Kind::B, V::R13, V::R14},
    {"DIMTOFL", Kind::B, V::R13, V::R14},
    {"DIMSAH", Kind::B, V::R13, V::R14},
    {"DIMTIX", Kind::B, V::R13, V::R14},
    {"DIMSOXD", Kind::B, V::R13, V::R14},
    {"DIMALTD", Kind::RC, V::R13, V::R14},
    {"DIMZIN", Kind::RC, V::R13, V::R14},
    {"DIMSD1", Kind::B, V::R13, V::R14},
    {"DIMSD2", Kind::B, V::R13, V::R14},
    {"DIMTOLJ", Kind::RC, V::R13, V::R14},
    {"DIMJUST", Kind::RC, V::R13, V::R14},
    {"DIMFIT", Kind::RC, V::R13, V::R14},
    {"DIMUPT", Kind::B, V::R13, V::R14},
    {"DIMTZIN", Kind::RC, V::R13, V::R14},
    {"DIMALTZ", Kind::RC, V::R13, V::R14},
    {"DIMALTTZ", Kind::RC, V::R13, V::R14},
    {"DIMTAD", Kind::RC, V::R13, V::R14},
    {"DIMUNIT", Kind::BS, V::R13, V::R14},
    {"DIMAUNIT", Kind::BS, V::R13, V::R14},
    {"DIMDEC", Kind::BS, V::R13, V::R14},
    {"DIMTDEC", Kind::BS, V::R13, V::R14},
    {"DIMALTU", Kind::BS, V::R13, V::R14},
    {"DIMALTTD", Kind::BS, V::R13, V::R14},
    {"DIMTXSTY", Kind::H, V::R13, V::R14},
    {"DIMSCALE", Kind::BD, kAll0, kAll1},
    {"DIMASZ", Kind::BD, kAll0, kAll1},
    {"DIMEXO", Kind::BD, kAll0, kAll1},
    {"DIMDLI", Kind::BD, kAll0, kAll1},
    {"DIMEXE", Kind::BD, kAll0, kAll1},
    {"DIMRND", Kind::BD, kAll0, kAll1},
    {"DIMDLE", Kind::BD, kAll0, kAll1},
    {"DIMTP", Kind::BD, kAll0, kAll1},
    {"DIMTM", Kind::BD, kAll0, kAll1},
    {"DIMFXL", Kind::BD, V::R2007, kAll1},
    {"DIMJOGANG", Kind::BD, V::R2007, kAll1},
    {"DIMTFILL", Kind::BS, V::R2007, kAll1},
    {"DIMTFILLCLR", Kind::CMC, V::R2007, kAll1},
    {"DIMTOL", Kind::B, V::R2000, kAll1},
    {"DIMLIM", Kind::B, V::R2000, kAll1},
    {"DIMTIH", Kind::B, V::R2000, kAll1},
    {"DIMTOH", Kind::B, V::R2000, kAll1},
    {"DIMSE1", Kind::B, V::R2000, kAll1},
    {"DIMSE2", Kind::B, V::R2000, kAll1},
    {"DIMTAD", Kind::BS, V::R2000, kAll1},
    {"DIMZIN", Kind::BS, V::R2000, kAll1},
    {"DIMAZIN", Kind::BS, V::R2000, kAll1},
    {"DIMARCSYM", Kind::BS, V::R2007, kAll1},
    {"DIMTXT", Kind::BD, kAll0, kAll1},
    {"DIMCEN", Kind::BD, kAll0, kAll1},
    {"DIMTSZ", Kind::BD, kAll0, kAll1},
    {"DIMALTF", Kind::BD, kAll0, kAll1},
    {"DIMLFAC", Kind::BD, kAll0, kAll1},
    {"DIMTVP", Kind::BD, kAll0, kAll1},
    {"DIMTFAC", Kind::BD, kAll0, kAll1},
    {"DIMGAP", Kind::BD, kAll0, kAll1},
    {"DIMPOST", Kind::T, V::R13, V::R14},
    {"DIMAPOST", Kind::T, V::R13, V::R14},
    {"DIMBLK", Kind::T, V::R13, V::R14},
    {"DIMBLK1", Kind::T, V::R13, V::R14},
    {"DIMBLK2", Kind::T, V::R13, V::R14},
    {"DIMALTRND", Kind::BD, V::R2000, kAll1},
    {"DIMALT", Kind::B, V::R2000, kAll1},
    {"DIMALTD", Kind::BS, V::R2000, kAll1},
    {"DIMTOFL", Kind::B, V::R2000, kAll1},
    {"DIMSAH", Kind::B, V::R2000, kAll1},
    {"DIMTIX", Kind::B, V::R2000, kAll1},
    {"DIMSOXD", Kind::B, V::R2000, kAll1},
    {"DIMCLRD", Kind::CMC, kAll0, kAll1},
    {"DIMCLRE", Kind::CMC, kAll0, kAll1},
    {"DIMCLRT", Kind::CMC, kAll0, kAll1},
    {"DIMADEC", Kind::BS, V::R2000, kAll1},
    {"DIMDEC", Kind::BS, V::R2000, kAll1},
    {"DIMTDEC", Kind::BS, V::R2000, kAll1},
    {"DIMALTU", Kind::BS, V::R2000, kAll1},
    {"DIMALTTD", Kind::BS, V::R2000, kAll1},
    {"DIMAUNIT", Kind::BS, V::R2000, kAll1},
    {"DIMFRAC", Kind::BS, V::R2000, kAll1},
    {"DIMLUNIT", Kind::BS, V::R2000, kAll1},
    {"DIMDSEP", Kind::BS, V::R2000, kAll1},
    {"DIMTMOVE", Kind::BS, V::R2000, kAll1},
    {"DIMJUST", Kind::BS, V::R2000, kAll1},
    {"DIMSD1", Kind::B, V::R2000, kAll1},
    {"DIMSD2", Kind::B, V::R2000, kAll1},
    {"DIMTOLJ", Kind::BS, V::R2000, kAll1},
    {"DIMTZIN", Kind::BS, V::R2000, kAll1},
    {"DIMALTZ", Kind::BS, V::R2000, kAll1},
    {"DIMALTTZ", Kind::BS, V::R2000, kAll1},
    {"DIMUPT", Kind::B, V::R2000, kAll1},
    {"DIMATFIT", Kind::BS, V::R2000, kAll1},
    {"DIMFXLON", Kind::B, V::R2007, kAll1},
    {"DIMTXTDIRECTION", Kind::B, V::R2010, kAll1},
    {"DIMALTMZF", Kind::BD, V::R2010, kAll1},
    {"DIMMZF", Kind::BD, V::R2010, kAll1},
    {"DIMTXSTY", Kind::H, V::R2000, kAll1},
    {"DIMLDRBLK", Kind::H, V::R2000, kAll1},
    {"DIMBLK", Kind::H, V::R2000, kAll1},
    {"DIMBLK1", Kind::H, V::R2000, kAll1},
    {"DIMBLK2", Kind::H, V::R2000, kAll1},
    {"DIMLTYPE", Kind::H, V::R2007, kAll1},
    {"DIMLTEX1", Kind::H, V::R2007, kAll1},
    {"DIMLTEX2", Kind::H, V::R2007, kAll1},
    {"DIMLWD", Kind::BS, V::R2000, kAll1},
    {"DIMLWE", Kind::BS, V::R2000, kAll1},
    {"BLOCK_CONTROL", Kind::H, kAll0, kAll1},
    {"LAYER_CONTROL", Kind::H, kAll0, kAll1},
    {"STYLE_CONTROL", Kind::H, kAll0, kAll1},
    {"LTYPE_CONTROL", Kind::H, kAll0, kAll1},
    {"VIEW_CONTROL", Kind::H, kAll0, kAll1},
    {"UCS_CONTROL", Kind::H, kAll0, kAll1},
    {"VPORT_CONTROL", Kind::H, kAll0, kAll1},
    {"APPID_CONTROL", Kind::H, kAll0, kAll1},
    {"DIMSTYLE_CONTROL", Kind::H, kAll0, kAll1},
    {"VX_CONTROL", Kind::H, V::R13, V::R2000},
    {"DICTIONARY_ACAD_GROUP", Kind::H, kAll0, kAll1},
    {"DICTIONARY_ACAD_MLINESTYLE", Kind::H, kAll0, kAll1},
    {"DICTIONARY_NAMED_OBJECTS", Kind::H, kAll0, kAll1},
    {"TSTACKALIGN", Kind::BS, V::R2000, kAll1},
    {"TSTACKSIZE", Kind::BS, V::R2000, kAll1},
    {"HYPERLINKBASE", Kind::T, V::R2000, kAll1},
    {"STYLESHEET", Kind::T, V::R2000, kAll1},
    {"DICTIONARY_LAYOUTS", Kind::H, V::R2000, kAll1},
    {"DICTIONARY_PLOTSETTINGS", Kind::H, V::R2000, kAll1},
    {"DICTIONARY_PLOTSTYLES", Kind::H, V::R2000, kAll1},
    {"DICTIONARY_MATERIALS", Kind::H, V::R2004, kAll1},
    {"DICTIONARY_COLORS", Kind::H, V::R2004, kAll1},
    {"DICTIONARY_VISUALSTYLE", Kind::H, V::R2007, kAll1},
    {nullptr, Kind::H, V::R2013, kAll1},
    {"FLAGS", Kind::Flags, V::R2000, kAll1},
    {"INSUNITS", Kind::BS, V::R2000, kAll1},
    {"CEPSNTYPE", Kind::BS, V::R2000, kAll1},
    {"CPSNID", Kind::PsnId, V::R2000, kAll1},
    {"FINGERPRINTGUID", Kind::T, V::R2000, kAll1},
    {"VERSIONGUID", Kind::T, V::R2000, kAll1},
    {"SORTENTS", Kind::RC, V::R2004, kAll1},
    {"INDEXCTL", Kind::RC, V::R2004, kAll1},
    {"HIDETEXT", Kind::RC, V::R2004, kAll1},
    {"XCLIPFRAME", Kind::RC, V::R2004, kAll1},
    {"DIMASSOC", Kind::RC, V::R2004, kAll1},
    {"HALOGAP", Kind::RC, V::R2004, kAll1},
    {"OBSCOLOR", Kind::BS, V::R2004, kAll1},
    {"INTERSECTIONCOLOR", Kind::BS, V::R2004, kAll1},
    {"OBSLTYPE", Kind::RC, V::R2004, kAll1},
    {"INTERSECTIONDISPLAY", Kind::RC, V::R2004, kAll1},
    {"PROJECTNAME", Kind::T, V::R2004, kAll1},
    {"BLOCK_RECORD_PAPER_SPACE", Kind::H, kAll0, kAll1},
    {"BLOCK_RECORD_MODEL_SPACE", Kind::H, kAll0, kAll1},
    {"LTYPE_BYLAYER", Kind::H, kAll0, kAll1},
    {"LTYPE_BYBLOCK", Kind::H, kAll0, kAll1},
    {"LTYPE_CONTINUOUS", Kind::H, kAll0, kAll1},
    {"CAMERADISPLAY", Kind::B, V::R2007, kAll1},
    {nullptr, Kind::BL, V::R2007, kAll1},
    {nullptr, Kind::BL, V::R2007, kAll1},
    {nullptr, Kind::BD, V::R2007, kAll1},
    {"STEPSPERSEC", Kind::BD, V::R2007, kAll1},
    {"STEPSIZE", Kind::BD, V::R2007, kAll1},
    {"3DDWFPREC", Kind::BD, V::R2007, kAll1},
    {"LENSLENGTH", Kind::BD, V::R2007, kAll1},
    {"CAMERAHEIGHT", Kind::BD, V::R2007, kAll1},
    {"SOLIDHIST", Kind::RC, V::R2007, kAll1},
    {"SHOWHIST", Kind::RC, V::R2007, kAll1},
    {"PSOLWIDTH", Kind::BD, V::R2007, kAll1},
    {"PSOLHEIGHT", Kind::BD, V::R2007, kAll1},
    {"LOFTANG1", Kind::BD, V::R2007, kAll1},
    {"LOFTANG2", Kind::BD, V::R2007, kAll1},
    {"LOFTMAG1", Kind::BD, V::R2007, kAll1},
    {"LOFTMAG2", Kind::BD, V::R2007, kAll1},
    {"LOFTPARAM", Kind::BS, V::R2007, kAll1},
    {"LOFTNORMALS", Kind::RC, V::R2007, kAll1},
    {"LATITUDE", Kind::BD, V::R2007, kAll1},
    {"LONGITUDE", Kind::BD, V::R2007, kAll1},
    {"NORTHDIRECTION", Kind::BD, V::R2007, kAll1},
    {"TIMEZONE", Kind::BL, V::R2007, kAll1},
    {"LIGHTGLYPHDISPLAY", Kind::RC, V::R2007, kAll1},
    {"TILEMODELIGHTSYNCH", Kind::RC, V::R2007, kAll1},
    {"DWFFRAME", Kind::RC, V::R2007, kAll1},
    {"DGNFRAME", Kind::RC, V::R2007, kAll1},
    {"REALWORLDSCALE", Kind::B, V::R2007, kAll1},
    {"INTERFERECOLOR", Kind::CMC, V::R2007, kAll1},
    {"INTERFEREOBJVS", Kind::H, V::R2007, kAll1},
    {"INTERFEREVPVS", Kind::H, V::R2007, kAll1},
    {"DRAGVS", Kind::H, V::R2007, kAll1},
    {"CSHADOW", Kind::RC, V::R2007, kAll1},
    {"SHADOWPLANELOCATION", Kind::BD, V::R2007, kAll1},
    // Four unknown shorts; 2007 and later writers dropped them (the data ends right before).
    {nullptr, Kind::BS, V::R14, V::R2004},
    {nullptr, Kind::BS, V::R14, V::R2004},
    {nullptr, Kind::BS, V::R14, V::R2004},
    {nullptr, Kind::BS, V::R14, V::R2004},
};

constexpr int kLineweights[32] = {0,  5,   9,   13,  15,  18,  20,  25,  30, 35, 40, 50, 53, 60, 70, 80,
                                  90, 100, 106, 120, 140, 158, 200, 211, -3, -3, -3, -3, -3, -1, -2, -3};

uint32_t rl(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

const DwgHeaderValue* DwgHeaderVars::find(const std::string& name) const {
    auto it = m_values.find(name);
    return it == m_values.end() ? nullptr : &it->second;
}

int64_t DwgHeaderVars::getInt(const std::string& name, int64_t def) const {
    const DwgHeaderValue* v = find(name);
    if (!v)
        return def;
    if (auto i = std::get_if<int64_t>(v))
        return *i;
    if (auto d = std::get_if<double>(v))
        return static_cast<int64_t>(*d);
    return def;
}

double DwgHeaderVars::getDouble(const std::string& name, double def) const {
    const DwgHeaderValue* v = find(name);
    if (!v)
        return def;
    if (auto d = std::get_if<double>(v))
        return *d;
    if (auto i = std::get_if<int64_t>(v))
        return static_cast<double>(*i);
    return def;
}

DwgPoint3 DwgHeaderVars::getPoint(const std::string& name) const {
    const DwgHeaderValue* v = find(name);
    if (!v)
        return {};
    if (auto p = std::get_if<DwgPoint3>(v))
        return *p;
    if (auto p = std::get_if<DwgPoint2>(v))
        return DwgPoint3{p->x, p->y, 0.0};
    return {};
}

std::wstring DwgHeaderVars::getString(const std::string& name) const {
    const DwgHeaderValue* v = find(name);
    if (auto s = v ? std::get_if<std::wstring>(v) : nullptr)
        return *s;
    return {};
}

uint64_t DwgHeaderVars::getHandle(const std::string& name) const {
    const DwgHeaderValue* v = find(name);
    if (auto h = v ? std::get_if<DwgHandleValue>(v) : nullptr)
        return h->handle;
    return 0;
}

bool dwgLocateStringStream(const uint8_t* data, size_t sizeBytes, size_t flagBit, size_t& start,
                           size_t& end) {
    start = end = 0;
    if (flagBit >= sizeBytes * 8)
        return false;
    DwgBitReader r(data, sizeBytes);
    r.setPosition(flagBit);
    if (!r.readB())
        return false;
    if (flagBit < 16)
        return false;
    size_t sizePos = flagBit - 16;
    r.setPosition(sizePos);
    size_t bits = r.readRS();
    if (bits & 0x8000) {
        if (sizePos < 16)
            return false;
        sizePos -= 16;
        r.setPosition(sizePos);
        size_t high = r.readRS();
        bits = (bits & 0x7FFF) | (high << 15);
    }
    if (!r.ok() || bits > sizePos)
        return false;
    start = sizePos - bits;
    end = sizePos;
    return true;
}

DwgError readDwgHeaderVars(const DwgFileSections& sections, DwgHeaderVars& out) {
    const DwgVersion ver = sections.version;
    const uint8_t* sec = sections.header.data;
    const size_t secSize = sections.header.size;
    if (secSize < 16 + 4 + 2 || std::memcmp(sec, kDwgVariablesStart, 16) != 0) {
        return DwgError::make(DwgStatus::Damaged, "header variables start marker is missing");
    }
    uint32_t size = 0;
    size_t dataStart = dwgContainerDataStart(sections, sec, secSize, size);
    if (dataStart == 0) {
        if (static_cast<uint64_t>(rl(sec + 16)) + 22 > secSize) {
            return DwgError::make(DwgStatus::Truncated, "header variables are cut off");
        }
        return DwgError::make(DwgStatus::Damaged, "header variables fail their checksum");
    }

    const size_t sectionBits = (dataStart + size) * 8;
    DwgBitReader data(sec, dataStart + size, ver);
    data.setCodePage(sections.codePage);
    DwgBitReader strings(sec, dataStart + size, ver);
    DwgBitReader handles(sec, dataStart + size, ver);
    DwgBitReader* hr = &data;
    data.setPosition(dataStart * 8);
    if (ver >= DwgVersion::R2007) {
        // Stream positions count from the bitsize field, the first word of the data.
        uint32_t bitsize = data.readRL();
        size_t handleStart = dataStart * 8 + bitsize;
        if (bitsize < 32 || handleStart > sectionBits) {
            return DwgError::make(DwgStatus::Damaged, "header variables announce a wrong size");
        }
        size_t sStart = 0, sEnd = 0;
        dwgLocateStringStream(sec, dataStart + size, handleStart - 1, sStart, sEnd);
        strings.setPosition(sStart);
        strings.setEnd(sEnd);
        data.setEnd(sStart ? sStart : handleStart - 1);
        data.setStringStream(&strings);
        handles.setPosition(handleStart);
        hr = &handles;
    }

    for (const Row& row : kRows) {
        if (ver < row.from || ver > row.to)
            continue;
        DwgHeaderValue value;
        switch (row.kind) {
            case Kind::B:
                value = int64_t{data.readB()};
                break;
            case Kind::BS:
                value = int64_t{data.readBSd()};
                break;
            case Kind::BL:
                value = int64_t{data.readBLd()};
                break;
            case Kind::BLL:
                value = static_cast<int64_t>(data.readBLL());
                break;
            case Kind::BD:
                value = data.readBD();
                break;
            case Kind::RC:
                value = int64_t{data.readRC()};
                break;
            case Kind::T:
                value = data.readT();
                break;
            case Kind::H:
                value = DwgHandleValue{hr->readH().value};
                break;
            case Kind::Seed:
                value = DwgHandleValue{data.readH().value};
                break;
            case Kind::CMC:
                value = data.readCMC();
                break;
            case Kind::Time:
                value = data.readTimeBLL();
                break;
            case Kind::P2RD:
                value = data.read2RD();
                break;
            case Kind::P3BD:
                value = data.read3BD();
                break;
            case Kind::Flags: {
                int64_t flags = data.readBL();
                value = flags;
                out.set("CELWEIGHT", int64_t{kLineweights[flags & 0x1F]});
                out.set("ENDCAPS", int64_t{(flags & 0x60) >> 5});
                out.set("JOINSTYLE", int64_t{(flags & 0x180) >> 7});
                out.set("LWDISPLAY", int64_t{(flags & 0x200) ? 0 : 1});
                out.set("XEDIT", int64_t{(flags & 0x400) ? 0 : 1});
                out.set("EXTNAMES", int64_t{(flags & 0x800) ? 1 : 0});
                out.set("PSTYLEMODE", int64_t{(flags & 0x2000) ? 1 : 0});
                out.set("OLESTARTUP", int64_t{(flags & 0x4000) ? 1 : 0});
                break;
            }
            case Kind::PsnId:
                if (out.getInt("CEPSNTYPE") != 3)
                    continue;
                value = DwgHandleValue{hr->readH().value};
                break;
        }
        if (row.name)
            out.set(row.name, std::move(value));
    }
    if (!data.ok() || !hr->ok()) {
        return DwgError::make(DwgStatus::Damaged, "header variables end before all variables are read");
    }
    out.set("ACADVER", std::wstring(dwgVersionTag(ver), dwgVersionTag(ver) + 6));
    const char* codePage = kit::dxfCodePageName(sections.codePage);
    out.set("DWGCODEPAGE", std::wstring(codePage, codePage + std::strlen(codePage)));
    out.set("ACADMAINTVER", int64_t{sections.maintenanceRelease});

    // MEASUREMENT lives in the template section: a description string, then the value.
    if (sections.templ.present() && sections.templ.size >= 4) {
        const uint8_t* t = sections.templ.data;
        size_t n = t[0] | (t[1] << 8);
        size_t at = 2 + (ver >= DwgVersion::R2007 ? 2 * n : n);
        if (at + 2 <= sections.templ.size)
            out.set("MEASUREMENT", int64_t{t[at] | (t[at + 1] << 8)});
    }
    return {};
}

}  // namespace kit::dwg
