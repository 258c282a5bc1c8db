#include "kit/io/dwgw/DwgKeptStyles.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "kit/db/DbDatabase.h"
#include "kit/db/DbDictionary.h"
#include "kit/db/DbKeptData.h"
#include "kit/db/DbObject.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/io/dwg/DwgBitReader.h"
#include "kit/io/dwgw/DwgBitWriter.h"
#include "kit/io/dwgw/DwgKeptMaterial.h"
#include "kit/io/dwgw/DwgKeptTable.h"
#include "kit/io/dwgw/DwgKeptTableStyle.h"
#include "kit/io/dwgw/DwgOutFiler.h"

namespace kit::dwg {

namespace {

// How a field is filed. Colours go to DXF either as their raw 32-bit value (multileader styles) or
// as an index with the true colour beside it (the other layouts; table records give colours the form
// of 2004, with the method word, in every release); a text style reference is a handle in DWG and
// the style's name in DXF. Some integers of the record are reals in DXF; a constant is a group DXF
// always gives that no record stores.
enum class Kind : uint8_t {
    B, BS, BL, BD, RC, T, RawColor, IndexColor, TableColor, Handle, TextStyle, BLReal, DxfConstant,
    // An angle: radians in the record, degrees in DXF.
    Angle,
    // A short the record stores that DXF gives no group for.
    DwgWord
};

struct Field {
    Kind kind;
    int dxf;
    // The value where a release or a class version does not store the field, or DXF leaves it out.
    double def = 0;
    DwgVersion from = DwgVersion::R13;
    int minClassVersion = 0;
    // The last release that stores the field.
    DwgVersion until = DwgVersion::R2018;
    // The group DXF gives the field for data of releases before the layout's `laterDxfFrom` (0: `dxf`).
    int olderDxf = 0;
    // Defaults that are no number: a true colour (its method word and RGB), a text.
    uint32_t defColor = 0;
    const wchar_t* defText = nullptr;
};

struct Layout {
    const wchar_t* className;
    const wchar_t* marker;
    // The newest release whose records have this layout.
    DwgVersion newest;
    // The first field is the class version, stored from `from` on; older records are read as either
    // version, newest first, and the one their data fits is taken.
    bool classVersionLeads;
    // Whether DXF readers need the groups in their order, each field being the next group of its code
    // (a layout that repeats codes); otherwise a field is the first group of its code wherever it is,
    // as other programs order these groups their own way.
    bool dxfOrdered;
    // Whether DXF gives every field whichever release the data are of (or only those it stores).
    bool dxfGivesEveryField;
    // Whether a true colour goes beside its index as group 420 plus the index's code less 62 (421
    // beside 63, ...), or always as 420.
    bool trueColorByCode;
    // In the order of the DXF groups; `streamOrder` gives the order the DWG record has them in, where
    // it differs (empty: the same).
    std::vector<Field> fields;
    std::vector<size_t> streamOrder;
    // A group only the later form of the DXF records has (0: none): groups with it are not this layout.
    int laterFormCode = 0;
    // The oldest release whose records have this layout.
    DwgVersion oldest = DwgVersion::R13;
    // Whether the DXF groups are this layout only when each field is the very next group, constants
    // as the layout gives them, and no group is left over (a layout of a list whose codes repeat).
    bool dxfExact = false;
    // The first release whose data DXF gives the fields' `dxf` codes rather than their older ones.
    DwgVersion laterDxfFrom = DwgVersion::R13;
    // Whether the record's texts go without the terminating zero most records give theirs.
    bool textsUnterminated = false;
    // Whether a true colour (or a named one) goes into releases before 2004, which give a colour as its
    // index alone, whole rather than as its nearest index.
    bool keepsTrueColors = false;
};

constexpr uint8_t kHardPointer = 5;

// Table styles: the data, title and header rows, each with its six borders; 2007 adds a row's data
// type, unit type and format, which DXF gives before the borders and the record after them.
void addTableStyleFields(std::vector<Field>& f, std::vector<size_t>& order) {
    f = {{Kind::T, 3},        {Kind::BS, 70}, {Kind::BS, 71}, {Kind::BD, 40, 1.5},
         {Kind::BD, 41, 1.5}, {Kind::B, 280}, {Kind::B, 281}};
    for (size_t i = 0; i < f.size(); ++i)
        order.push_back(i);
    for (int row = 0; row < 3; ++row) {
        const size_t start = f.size();
        f.insert(f.end(), {{Kind::TextStyle, 7},
                           {Kind::BD, 140, row == 1 ? 6.0 : 4.5},
                           {Kind::BS, 170, row == 0 ? 2.0 : 5.0},
                           {Kind::TableColor, 62, 0},
                           {Kind::TableColor, 63, 7},
                           {Kind::B, 283}});
        const size_t format = f.size();
        f.insert(f.end(), {{Kind::BL, 90, 512, DwgVersion::R2007},
                           {Kind::BL, 91, 0, DwgVersion::R2007},
                           {Kind::T, 1, 0, DwgVersion::R2007}});
        for (int border = 0; border < 6; ++border)
            f.insert(f.end(), {{Kind::BS, 274 + border, -2},
                               {Kind::B, 284 + border, 1},
                               {Kind::TableColor, 64 + border, 0}});
        for (size_t i = start; i < format; ++i)
            order.push_back(i);
        for (size_t i = format + 3; i < f.size(); ++i)
            order.push_back(i);
        for (size_t i = format; i < format + 3; ++i)
            order.push_back(i);
    }
}

Layout tableStyleLayout() {
    Layout l{L"AcDbTableStyle", L"AcDbTableStyle", DwgVersion::R2007, false, true, false, false, {}, {}};
    addTableStyleFields(l.fields, l.streamOrder);
    return l;
}

// The indices of `fields` in the order of the codes `stream` lists, those it leaves out after them.
std::vector<size_t> orderOfCodes(const std::vector<Field>& fields, std::initializer_list<int> stream) {
    std::vector<size_t> order;
    for (int code : stream)
        for (size_t i = 0; i < fields.size(); ++i)
            if (fields[i].dxf == code)
                order.push_back(i);
    for (size_t i = 0; i < fields.size(); ++i)
        if (std::find(order.begin(), order.end(), i) == order.end())
            order.push_back(i);
    return order;
}

// Visual styles up to 2007 (2010 on file them as a list of properties, a layout not known here). DXF
// gives the face colour mode first and the edge properties in an order of its own, a face colour (62)
// that is always 5, and the value 2007 adds (45, before the internal-use flag in the record) for
// older data too.
Layout visualStyleLayout() {
    Layout l{L"AcDbVisualStyle", L"AcDbVisualStyle", DwgVersion::R2007, false, false, true, true, {}, {}};
    l.fields = {{Kind::T, 2},
                {Kind::BS, 70},
                {Kind::BS, 71, 2},
                {Kind::BS, 72, 1},
                {Kind::BS, 73, 1},
                {Kind::BL, 90, 2},
                {Kind::BD, 40, -0.6},
                {Kind::BD, 41, 30},
                {Kind::DxfConstant, 62, 5},
                {Kind::IndexColor, 63, 7},
                {Kind::BS, 74},
                {Kind::BL, 91},
                {Kind::IndexColor, 64, 7},
                {Kind::IndexColor, 65, 257},
                {Kind::BS, 75, 1},
                {Kind::BS, 175, 1},
                {Kind::BD, 42, 1},
                {Kind::BL, 92, 8},
                {Kind::IndexColor, 66, 7},
                {Kind::BD, 43, 1},
                {Kind::BS, 76, 1},
                {Kind::BS, 77, 6},
                {Kind::BS, 78, 2},
                {Kind::IndexColor, 67, 7},
                {Kind::BS, 79, 5},
                {Kind::RC, 170},
                {Kind::BS, 171},
                {Kind::B, 290},
                {Kind::BS, 174},
                {Kind::BL, 93, 13},
                {Kind::BLReal, 44},
                {Kind::BS, 173},
                {Kind::B, 291, 1},
                {Kind::BD, 45, 0, DwgVersion::R2007}};
    l.streamOrder = orderOfCodes(l.fields, {2,   70,  71,  72,  73,  40, 41, 63,  90,  74, 91, 64,
                                            65,  75,  42,  92,  66,  43, 76, 77,  78,  67, 79, 170,
                                            171, 290, 174, 175, 93,  44, 173, 45,  291});
    l.laterFormCode = 177;  // the record's version, which the list of properties leads with
    return l;
}

// Visual styles of 2010 on: a list of properties, each a value and the operation that applies it
// (DXF group 176). Records of 2010 hold the first 28, those of 2013 on all 58; what 2010 does not store
// has the value most styles of later files give it. The record leads with the style type, the name, a
// word that is 2 in every file seen and the internal-use flag; DXF gives the name first, 177 (2 for
// data of 2010, 3 for later ones) for that word, and, from 2013 on, the number of properties. DXF of
// 2010 gives each property a code of its own, those of the older layout; the later form files them by
// type. Verified on the 2010-2018 samples.
enum class Prop : uint8_t { Int, Real, Color, Bool, Text };

struct ListProperty {
    Prop type;
    int code2010;  // 0: not in records of 2010
    double def = 0;
    int op = 1;
    uint32_t color = 0;
    const wchar_t* text = nullptr;
};

const std::vector<ListProperty>& visualStyleProperties() {
    using P = Prop;
    static const std::vector<ListProperty> kProps = {
        {P::Int, 71},        {P::Int, 72},        {P::Int, 73},       {P::Int, 90},
        {P::Real, 40},       {P::Real, 41},       {P::Color, 63},     {P::Int, 74},
        {P::Int, 91},        {P::Color, 64},      {P::Color, 65},     {P::Int, 75},
        {P::Int, 175},       {P::Real, 42},       {P::Int, 92},       {P::Color, 66},
        {P::Real, 43},       {P::Int, 76},        {P::Int, 77},       {P::Int, 78},
        {P::Color, 67},      {P::Int, 79},        {P::Int, 170},      {P::Int, 171},
        {P::Bool, 290},      {P::Int, 93},        {P::Real, 44},      {P::Int, 173},
        {P::Bool, 0, 0},     {P::Bool, 0, 1},     {P::Bool, 0, 1},    {P::Bool, 0, 0},
        {P::Bool, 0, 0},     {P::Bool, 0, 0},     {P::Bool, 0, 0},    {P::Bool, 0, 0},
        {P::Bool, 0, 0},     {P::Int, 0, 50},     {P::Real, 0, 0},    {P::Real, 0, 1},
        {P::Int, 0, 0},      {P::Color, 0, 0, 1, 0xC2000000u},        {P::Int, 0, 50},
        {P::Int, 0, 3},      {P::Color, 0, 0, 1, 0xC20000FFu},        {P::Bool, 0, 0},
        {P::Int, 0, 50},     {P::Int, 0, 50},     {P::Int, 0, 50},    {P::Bool, 0, 0},
        {P::Int, 0, 50},     {P::Color, 0, 256, 0},                   {P::Real, 0, 1, 0},
        {P::Int, 0, 2},      {P::Text, 0, 0, 1, 0, L"strokes_ogs.tif"},
        {P::Bool, 0, 0},     {P::Real, 0, 1},     {P::Real, 0, 1}};
    return kProps;
}

Layout visualStyleListLayout() {
    Layout l{L"AcDbVisualStyle", L"AcDbVisualStyle", DwgVersion::R2018, false, true, false, true, {}, {}};
    l.oldest = DwgVersion::R2010;
    l.dxfExact = true;
    l.laterDxfFrom = DwgVersion::R2013;
    l.textsUnterminated = true;
    const auto& props = visualStyleProperties();
    l.fields = {{Kind::T, 2},
                {Kind::BS, 70},
                {Kind::DxfConstant, 177, 2, DwgVersion::R2010, 0, DwgVersion::R2010},
                {Kind::DxfConstant, 177, 3, DwgVersion::R2013},
                {Kind::B, 291},
                {Kind::DxfConstant, 70, static_cast<double>(props.size()), DwgVersion::R2013},
                {Kind::DwgWord, 0, 2}};
    l.streamOrder = {1, 0, 6, 4};
    for (const ListProperty& p : props) {
        static const Kind kKinds[] = {Kind::BL, Kind::BD, Kind::IndexColor, Kind::B, Kind::T};
        static const int kCodes[] = {90, 40, 62, 290, 1};
        const DwgVersion from = p.code2010 ? DwgVersion::R13 : DwgVersion::R2013;
        Field value{kKinds[static_cast<int>(p.type)], kCodes[static_cast<int>(p.type)], p.def, from};
        value.olderDxf = p.code2010;
        value.defColor = p.color;
        value.defText = p.text;
        l.fields.push_back(value);
        l.fields.push_back({Kind::BS, 176, static_cast<double>(p.op), from});
        l.streamOrder.push_back(l.fields.size() - 2);
        l.streamOrder.push_back(l.fields.size() - 1);
    }
    l.streamOrder.insert(l.streamOrder.end(), {2, 3, 5});
    return l;
}

Layout lightLayout() {
    Layout l{L"AcDbLight", L"AcDbLight", DwgVersion::R2018, false, false, false, true, {}, {}};
    l.textsUnterminated = true;
    l.keepsTrueColors = true;
    l.fields = {{Kind::BL, 90, 1},   {Kind::T, 1},        {Kind::BS, 70, 2},
                {Kind::B, 290, 1},   {Kind::IndexColor, 63, 7}, {Kind::B, 291},
                {Kind::BD, 40, 1},   {Kind::BD, 10},      {Kind::BD, 20},
                {Kind::BD, 30},      {Kind::BD, 11},      {Kind::BD, 21},
                {Kind::BD, 31, -1},  {Kind::BS, 72},      {Kind::B, 292},
                {Kind::BD, 41, 1},   {Kind::BD, 42, 10},  {Kind::Angle, 50, 45},
                {Kind::Angle, 51, 50}, {Kind::B, 293, 1}, {Kind::BS, 73},
                {Kind::BS, 91, 256}, {Kind::RC, 280, 1}};
    return l;
}

Layout sunLayout() {
    Layout l{L"AcDbSun", L"AcDbSun", DwgVersion::R2018, false, false, false, true, {}, {}};
    l.keepsTrueColors = true;
    l.fields = {{Kind::BL, 90, 1},  {Kind::B, 290, 1}, {Kind::IndexColor, 63, 7}, {Kind::BD, 40, 1},
                {Kind::B, 291, 1},  {Kind::BL, 91},    {Kind::BL, 92},            {Kind::B, 292},
                {Kind::BS, 70},     {Kind::BS, 71, 256}, {Kind::RC, 280, 1}};
    return l;
}

// Multileader styles: the record gives the annotative flag (DXF 296) before the flag of overridden
// properties (295), DXF the other way round.
std::vector<size_t> mleaderStyleStreamOrder(const std::vector<Field>& fields) {
    std::vector<size_t> order;
    for (size_t i = 0; i < fields.size(); ++i)
        order.push_back(i);
    for (size_t i = 0; i + 1 < fields.size(); ++i)
        if (fields[i].dxf == 295 && fields[i + 1].dxf == 296)
            std::swap(order[i], order[i + 1]);
    return order;
}

const std::vector<Layout>& layouts() {
    static const std::vector<Layout> kLayouts = [] {
        std::vector<Layout> l = {
            {L"AcDbMLeaderStyle",
             L"AcDbMLeaderStyle",
             DwgVersion::R2018,
             true,
             false,
             false,
             false,
             {{Kind::BS, 179, 2, DwgVersion::R2010},
              {Kind::BS, 170, 2},
              {Kind::BS, 171, 1},
              {Kind::BS, 172},
              {Kind::BL, 90, 2},
              {Kind::BD, 40},
              {Kind::BD, 41},
              {Kind::BS, 173, 1},
              {Kind::RawColor, 91},
              {Kind::Handle, 340},
              {Kind::BL, 92, -2},
              {Kind::B, 290, 1},
              {Kind::BD, 42, 2},
              {Kind::B, 291, 1},
              {Kind::BD, 43, 0.36},
              {Kind::T, 3},
              {Kind::Handle, 341},
              {Kind::BD, 44, 0.18},
              {Kind::T, 300},
              {Kind::Handle, 342},
              {Kind::BS, 174, 1},
              {Kind::BS, 178, 1},
              {Kind::BS, 175, 1, DwgVersion::R13, 2},
              {Kind::BS, 176},
              {Kind::RawColor, 93},
              {Kind::BD, 45, 0.18},
              {Kind::B, 292},
              {Kind::B, 297, 0, DwgVersion::R13, 2},
              {Kind::BD, 46, 2},
              {Kind::Handle, 343},
              {Kind::RawColor, 94},
              {Kind::BD, 47, 1},
              {Kind::BD, 49, 1},
              {Kind::BD, 140, 1},
              {Kind::B, 293, 1},
              {Kind::BD, 141},
              {Kind::B, 294, 1},
              {Kind::BS, 177},
              {Kind::BD, 142, 1},
              {Kind::B, 295},
              {Kind::B, 296},
              {Kind::BD, 143, 0.125},
              {Kind::BS, 271, 0, DwgVersion::R2010},
              {Kind::BS, 272, 9, DwgVersion::R2010},
              {Kind::BS, 273, 9, DwgVersion::R2010},
              {Kind::B, 298, 1, DwgVersion::R2013}},
             {}},
            tableStyleLayout(),
            visualStyleLayout(),
            visualStyleListLayout(),
            // The sun (verified on the R14 and 2000-2018 samples, and against the twins of 2007 on: those
            // of 2000 and 2004 leave it out): class version, status, colour, intensity, shadows, the
            // Julian day and the time in milliseconds, daylight saving, shadow type, map size and softness.
            sunLayout(),
            // Lights (verified on the R14 and 2000-2018 samples against their twins; before 2007 the name
            // has its terminating zero): class version, name, type, status, colour, whether the glyph
            // plots, intensity, position and target, attenuation and its limits, the spot's hotspot and
            // falloff angles, shadows, their type, map size and softness.
            lightLayout(),
            // Raster variables: class version, frame display, image quality, units.
            {L"AcDbRasterVariables",
             L"AcDbRasterVariables",
             DwgVersion::R2018,
             false,
             false,
             false,
             false,
             {{Kind::BL, 90}, {Kind::BS, 70, 1}, {Kind::BS, 71, 1}, {Kind::BS, 72}},
             {}},
        };
        l[0].streamOrder = mleaderStyleStreamOrder(l[0].fields);
        return l;
    }();
    return kLayouts;
}

// The layouts of the object's class, oldest first.
std::vector<const Layout*> layoutsOf(const OdDbObject* obj) {
    std::vector<const Layout*> out;
    if (!obj)
        return out;
    const OdString name = obj->isA()->name();
    for (const Layout& l : layouts())
        if (name == OdString(l.className))
            out.push_back(&l);
    return out;
}

// The layout records of `version` have, or null.
const Layout* layoutIn(const OdDbObject* obj, DwgVersion version) {
    for (const Layout* l : layoutsOf(obj))
        if (version >= l->oldest && version <= l->newest)
            return l;
    return nullptr;
}

// The layout fields decoded from either form are of: the layouts of a class have fields of counts of
// their own.
const Layout* layoutOfFields(const OdDbObject* obj, const std::vector<DwgKeptValue>& fields) {
    for (const Layout* l : layoutsOf(obj))
        if (l->fields.size() == fields.size())
            return l;
    return nullptr;
}

size_t streamIndex(const Layout& layout, size_t i) {
    return layout.streamOrder.empty() ? i : layout.streamOrder[i];
}

bool stored(const Field& f, DwgVersion version, int64_t classVersion) {
    return version >= f.from && version <= f.until && classVersion >= f.minClassVersion;
}

// The group DXF gives the field for data of `version`.
int dxfCode(const Layout& layout, const Field& f, DwgVersion version) {
    return version < layout.laterDxfFrom && f.olderDxf ? f.olderDxf : f.dxf;
}

uint64_t handleOf(const OdDbObjectId& id) {
    return id.isNull() ? 0 : static_cast<uint64_t>(id.getHandle());
}

// Colours are kept with their method word, as files from 2004 on give them; a bare index (257, no
// colour) as the bare word, as BYLAYER is.
DwgColor withMethod(const DwgColor& c) {
    DwgColor out = dwgKeptColorFor(c, DwgVersion::R2004);
    if (out.rgb >> 24 == 0xC8) {
        out.index = 0;
        out.rgb = 0xC8000000u;
    }
    return out;
}

DwgColor colorOfIndex(int64_t index) {
    DwgColor c;
    c.index = static_cast<int16_t>(index);
    return withMethod(c);
}

// A colour in the form of 2004 whatever the release: index, method word and colour, names.
DwgColor readFullColor(DwgBitReader& data) {
    DwgColor c;
    c.index = static_cast<int16_t>(data.readBS());
    c.rgb = data.readBL();
    const uint8_t flags = data.readRC();
    if (flags & 1)
        c.name = data.readT();
    if (flags & 2)
        c.bookName = data.readT();
    return c;
}

void writeFullColor(DwgBitWriter& data, const DwgColor& c) {
    data.writeBS(static_cast<uint16_t>(c.index));
    data.writeBL(c.rgb);
    const uint8_t flags = (c.name.empty() ? 0 : 1) | (c.bookName.empty() ? 0 : 2);
    data.writeRC(flags);
    if (flags & 1)
        data.writeT(c.name);
    if (flags & 2)
        data.writeT(c.bookName);
}

// A colour of the records that give an index colour by its method word alone, the index field 0.
DwgColor recordColor(const DwgColor& c) {
    DwgColor out = withMethod(c);
    if (out.rgb >> 24 == 0xC3)
        out.index = 0;
    return out;
}

// The group a true colour goes in beside the index of field `f`.
int trueColorCode(const Layout& layout, int code) {
    return layout.trueColorByCode ? 420 + (code - 62) : 420;
}

DwgKeptValue defaultOf(const Field& f) {
    switch (f.kind) {
        case Kind::BD:
            return f.def;
        case Kind::Angle:
            return f.def * std::numbers::pi / 180;
        case Kind::T:
            return std::wstring(f.defText ? f.defText : L"");
        case Kind::RawColor:
            return colorOfIndex(0);
        case Kind::IndexColor:
        case Kind::TableColor:
            if (f.defColor) {
                DwgColor c;
                c.index = 0;
                c.rgb = f.defColor;
                return c;
            }
            return recordColor(colorOfIndex(static_cast<int64_t>(f.def)));
        case Kind::Handle:
        case Kind::TextStyle:
            return uint64_t{0};
        default:
            return static_cast<int64_t>(f.def);
    }
}

// Reads the fields as a record of `version` and class version `classVersion` stores them.
bool readDwg(const Layout& layout, const OdDbProxyData& kept, DwgVersion version, int codePage,
             int64_t classVersion, std::vector<DwgKeptValue>& out) {
    out.clear();
    DwgKeptStreams streams(kept, version, codePage);
    DwgBitReader& data = streams.data;
    DwgBitReader& strings = streams.strings;
    size_t nextHandle = 0;
    out.assign(layout.fields.size(), int64_t{0});
    for (size_t k = 0; k < layout.fields.size(); ++k) {
        const size_t i = streamIndex(layout, k);
        const Field& f = layout.fields[i];
        DwgKeptValue& v = out[i];
        if (!stored(f, version, classVersion) || f.kind == Kind::DxfConstant) {
            v = i == 0 && layout.classVersionLeads ? DwgKeptValue(classVersion) : defaultOf(f);
            continue;
        }
        switch (f.kind) {
            case Kind::B:
                v = int64_t{data.readB()};
                break;
            case Kind::BS:
            case Kind::DwgWord:
                v = int64_t{data.readBSd()};
                break;
            case Kind::BL:
            case Kind::BLReal:
                v = int64_t{data.readBLd()};
                break;
            case Kind::RC:
                v = int64_t{data.readRC()};
                break;
            case Kind::BD:
            case Kind::Angle:
                v = data.readBD();
                break;
            case Kind::T:
                v = data.readT();
                break;
            case Kind::RawColor:
                v = withMethod(data.readCMC());
                break;
            case Kind::IndexColor:
                v = recordColor(data.readCMC());
                break;
            case Kind::TableColor:
                v = recordColor(readFullColor(data));
                break;
            case Kind::DxfConstant:
                break;
            case Kind::Handle:
            case Kind::TextStyle:
                if (nextHandle >= kept.dwgHandles.size())
                    return false;
                v = handleOf(kept.dwgHandles[nextHandle++]);
                break;
        }
        if (!data.ok() || !strings.ok())
            return false;
        // A record that names its class version is read as that version.
        if (i == 0 && layout.classVersionLeads)
            classVersion = std::get<int64_t>(v);
    }
    // The layout has to account for all of the data, the texts and the references; anything else
    // means the data is not this layout.
    return streams.exact() && nextHandle == kept.dwgHandles.size();
}

// Whether the colours of `fields` can be said in a record of `version`.
bool colorsFit(const Layout& layout, const std::vector<DwgKeptValue>& fields, DwgVersion version) {
    if (!layout.keepsTrueColors || version >= DwgVersion::R2004)
        return true;
    for (const DwgKeptValue& v : fields)
        if (const DwgColor* c = std::get_if<DwgColor>(&v); c && (c->rgb >> 24 == 0xC2 || !c->name.empty()))
            return false;
    return true;
}

OdDbSymbolTablePtr textStyles(OdDbDatabase* db) {
    return db ? OdDbSymbolTable::cast(db->getTextStyleTableId().openObject().get()) : OdDbSymbolTablePtr();
}

bool isTableStyle(const OdDbObject* obj) {
    return obj && obj->isA()->name() == OdString(L"AcDbTableStyle");
}

// The fields of the cell style map in the table style's extension dictionary; false when it has none
// that decodes.
bool cellStyleMapOf(const OdDbObject* style, std::vector<DwgKeptValue>& out) {
    OdDbDictionaryPtr dict = OdDbDictionary::cast(style->extensionDictionary().openObject());
    if (dict.isNull())
        return false;
    for (OdDbDictionaryIteratorPtr it = dict->newIterator(); !it->done(); it->next())
        if (OdDbObjectPtr o = it->getObject(); dwgIsCellStyleMap(o.get()))
            return dwgCellStyleMapFieldsFromKept(o.get(), *odDbKeptDataOf(o.get()), out);
    return false;
}

// A table style's fields in the form a record of `version` takes: the record of 2010 on, or the older
// form; false when the one cannot be made from the other without loss.
bool tableStyleFieldsFor(const OdDbObject* obj, const std::vector<DwgKeptValue>& fields, DwgVersion version,
                         std::vector<DwgKeptValue>& out) {
    const bool record = dwgTableStyleFieldsAreRecord(fields);
    if (record && version >= DwgVersion::R2010)
        return dwgTableStyleRecordIn(fields, version, out);
    if (!record && version < DwgVersion::R2010) {
        out = fields;
        return true;
    }
    std::vector<DwgKeptValue> map;
    const std::vector<DwgKeptValue>* withMap = cellStyleMapOf(obj, map) ? &map : nullptr;
    return record ? dwgTableStyleOldFromRecord(fields, withMap, out)
                  : dwgTableStyleRecordFromOld(fields, version, withMap, out);
}

}  // namespace

bool dwgIsKeptStyle(const OdDbObject* obj) {
    return !layoutsOf(obj).empty() || dwgIsKeptMaterial(obj);
}

bool dwgKeptStyleIsConvertible(const OdDbObject* obj) {
    const OdDbProxyData* kept = dwgIsKeptStyle(obj) ? odDbKeptDataOf(obj) : nullptr;
    if (!kept)
        return false;
    std::vector<DwgKeptValue> fields;
    if (kept->dwgVersion == OdDb::kDHL_Unknown)
        return dwgKeptStyleFieldsFromDxf(obj, kept->dxfGroups.get(), obj->database(), fields);
    if (dwgIsKeptMaterial(obj))
        return dwgDecodeKeptFields(obj, *kept, fields);
    DwgVersion version;
    // R13 data, which no release written takes as they are, have the layouts of R13.
    if (!dwgVersionOfDb(kept->dwgVersion, version))
        version = DwgVersion::R13;
    if (isTableStyle(obj) && version >= DwgVersion::R2010)
        return dwgTableStyleRecordFieldsFromKept(obj, *kept, fields);
    return layoutIn(obj, version) != nullptr;
}

bool dwgKeptStyleHasLayoutIn(const OdDbObject* obj, DwgVersion version) {
    const OdDbProxyData* kept = odDbKeptDataOf(obj);
    if (kept && isTableStyle(obj)) {
        std::vector<DwgKeptValue> fields, converted;
        return dwgDecodeKeptFields(obj, *kept, fields) && tableStyleFieldsFor(obj, fields, version, converted);
    }
    std::vector<DwgKeptValue> fields;
    if (dwgIsKeptMaterial(obj))
        return !kept || (dwgDecodeKeptFields(obj, *kept, fields) && dwgKeptMaterialFitsIn(fields, version));
    const Layout* to = layoutIn(obj, version);
    if (!kept || !to)
        return to != nullptr;
    // The kept data have to be of the layout of that release's records, and say nothing it cannot hold.
    return dwgDecodeKeptFields(obj, *kept, fields) && layoutOfFields(obj, fields) == to &&
           colorsFit(*to, fields, version);
}

bool dwgKeptStyleFieldsFromDwg(const OdDbObject* obj, const OdDbProxyData& kept, DwgVersion version,
                               int codePage, std::vector<DwgKeptValue>& out) {
    if (dwgIsKeptMaterial(obj))
        return dwgKeptMaterialFieldsFromDwg(kept, version, codePage, out);
    if (isTableStyle(obj) && version >= DwgVersion::R2010)
        return dwgTableStyleRecordFieldsFromKept(obj, kept, out);
    const Layout* layout = layoutIn(obj, version);
    if (!layout)
        return false;
    if (!layout->classVersionLeads || version >= layout->fields[0].from)
        return readDwg(*layout, kept, version, codePage, 0, out);
    // Older records do not say which version of the class they are: they fit one.
    return readDwg(*layout, kept, version, codePage, 2, out) ||
           readDwg(*layout, kept, version, codePage, 1, out);
}

namespace {

// The fields of `layout` from the groups after its subclass marker, as DXF gives them for data of
// `form` where the layout's groups differ by release.
bool fieldsFromDxf(const Layout* layout, DwgVersion form, const OdResBuf* groups, OdDbDatabase* db,
                   std::vector<DwgKeptValue>& out) {
    out.clear();
    std::vector<const OdResBuf*> items;
    bool own = false;
    for (const OdResBuf* rb = groups; rb; rb = rb->next().get()) {
        if (rb->restype() == 100)
            own = rb->getString() == OdString(layout->marker);
        else if (own && layout->laterFormCode && rb->restype() == layout->laterFormCode)
            return false;
        else if (own)
            items.push_back(rb);
    }
    // A field whose group is not there (a reference to nothing, a release that does not store it) has
    // its default.
    std::vector<bool> taken(items.size(), false);
    size_t at = 0;
    auto take = [&](int code) -> size_t {
        if (layout->dxfExact) {
            if (at >= items.size() || items[at]->restype() != code)
                return items.size();
            taken[at] = true;
            return at++;
        }
        for (size_t i = layout->dxfOrdered ? at : 0; i < items.size(); ++i)
            if (!taken[i] && items[i]->restype() == code) {
                taken[i] = true;
                at = i + 1;
                return i;
            }
        return items.size();
    };
    bool classVersionGiven = false;
    for (const Field& f : layout->fields) {
        if (f.kind == Kind::DwgWord || (layout->dxfExact && !stored(f, form, 0))) {
            out.push_back(defaultOf(f));
            continue;
        }
        const int code = dxfCode(*layout, f, form);
        const size_t where = take(code);
        const OdResBuf* rb = where < items.size() ? items[where] : nullptr;
        if (!rb && layout->dxfExact)
            return false;
        if (!rb) {
            out.push_back(defaultOf(f));
            continue;
        }
        classVersionGiven = classVersionGiven || (layout->classVersionLeads && &f == &layout->fields[0]);
        switch (f.kind) {
            case Kind::BD:
                out.emplace_back(rb->getDouble());
                break;
            case Kind::Angle:
                out.emplace_back(rb->getDouble() * std::numbers::pi / 180);
                break;
            case Kind::T:
                out.emplace_back(std::wstring(rb->getString().c_str()));
                break;
            case Kind::RawColor: {
                DwgColor c;
                c.index = 0;
                c.rgb = static_cast<uint32_t>(rb->getInt64());
                if (c.rgb >> 24 == 0xC3)
                    c.index = static_cast<int16_t>(c.rgb & 0xFF);
                out.emplace_back(c);
                break;
            }
            case Kind::BLReal:
                out.emplace_back(static_cast<int64_t>(std::llround(rb->getDouble())));
                break;
            case Kind::DxfConstant:
                if (layout->dxfExact && rb->getInt64() != static_cast<int64_t>(f.def))
                    return false;
                out.push_back(defaultOf(f));
                break;
            case Kind::IndexColor:
            case Kind::TableColor: {
                DwgColor c = recordColor(colorOfIndex(rb->getInt64()));
                // A true colour follows its index.
                if (const size_t next = where + 1; next < items.size() && !taken[next] &&
                                                   items[next]->restype() == trueColorCode(*layout, code)) {
                    c.rgb = 0xC2000000u | (static_cast<uint32_t>(items[next]->getInt64()) & 0xFFFFFF);
                    taken[next] = true;
                    at = std::max(at, next + 1);
                }
                out.emplace_back(c);
                break;
            }
            case Kind::Handle:
                out.emplace_back(handleOf(rb->getObjectId()));
                break;
            case Kind::TextStyle: {
                OdDbSymbolTablePtr table = textStyles(db);
                const uint64_t h = table.isNull() ? 0 : handleOf(table->getAt(rb->getString()));
                if (!h)
                    return false;
                out.emplace_back(h);
                break;
            }
            default:
                out.emplace_back(rb->getInt64());
                break;
        }
    }
    // Groups of older files leave the class version out: the fields of the second version say it.
    if (layout->classVersionLeads && !classVersionGiven) {
        int64_t version = 1;
        for (const OdResBuf* rb : items)
            for (const Field& f : layout->fields)
                if (f.minClassVersion >= 2 && rb->restype() == f.dxf)
                    version = 2;
        out[0] = version;
    }
    return !layout->dxfExact || at == items.size();
}

}  // namespace

bool dwgKeptStyleFieldsFromDxf(const OdDbObject* obj, const OdResBuf* groups, OdDbDatabase* db,
                               std::vector<DwgKeptValue>& out) {
    if (dwgIsKeptMaterial(obj))
        return dwgKeptMaterialFieldsFromDxf(groups, out);
    // A layout whose groups differ by release is tried in its later form first.
    for (const Layout* layout : layoutsOf(obj))
        for (DwgVersion form : {layout->newest, layout->oldest})
            if (fieldsFromDxf(layout, form, groups, db, out))
                return true;
    out.clear();
    return false;
}

bool dwgWriteKeptStyleFields(const OdDbObject* obj, const std::vector<DwgKeptValue>& fields,
                             DwgVersion version, DwgBitWriter& data, DwgBitWriter& handles) {
    if (dwgIsKeptMaterial(obj))
        return dwgWriteKeptMaterialFields(fields, version, data);
    if (std::vector<DwgKeptValue> converted; isTableStyle(obj)) {
        if (!tableStyleFieldsFor(obj, fields, version, converted))
            return false;
        if (version >= DwgVersion::R2010)
            return dwgWriteTableStyleRecordFields(converted, version, data, handles);
        if (dwgTableStyleFieldsAreRecord(fields))
            return dwgWriteKeptStyleFields(obj, converted, version, data, handles);
    }
    const Layout* layout = layoutIn(obj, version);
    if (!layout || layout != layoutOfFields(obj, fields) || !colorsFit(*layout, fields, version))
        return false;
    const int64_t* classVersion = layout->classVersionLeads ? std::get_if<int64_t>(&fields[0]) : nullptr;
    if (layout->classVersionLeads && !classVersion)
        return false;
    for (size_t k = 0; k < fields.size(); ++k) {
        const size_t i = streamIndex(*layout, k);
        const Field& f = layout->fields[i];
        const DwgKeptValue& v = fields[i];
        if (!stored(f, version, classVersion ? *classVersion : 0) || f.kind == Kind::DxfConstant)
            continue;
        const int64_t* n = std::get_if<int64_t>(&v);
        switch (f.kind) {
            case Kind::B:
            case Kind::BS:
            case Kind::DwgWord:
            case Kind::BL:
            case Kind::BLReal:
            case Kind::RC:
                if (!n)
                    return false;
                if (f.kind == Kind::B)
                    data.writeB(*n != 0);
                else if (f.kind == Kind::BS || f.kind == Kind::DwgWord)
                    data.writeBS(static_cast<uint16_t>(*n));
                else if (f.kind == Kind::RC)
                    data.writeRC(static_cast<uint8_t>(*n));
                else
                    data.writeBL(static_cast<uint32_t>(*n));
                break;
            case Kind::DxfConstant:
                break;
            case Kind::BD:
            case Kind::Angle:
                if (!std::holds_alternative<double>(v))
                    return false;
                data.writeBD(std::get<double>(v));
                break;
            case Kind::T:
                if (!std::holds_alternative<std::wstring>(v))
                    return false;
                if (layout->textsUnterminated)
                    data.writeTUnterminated(std::get<std::wstring>(v));
                else
                    data.writeT(std::get<std::wstring>(v));
                break;
            case Kind::RawColor:
            case Kind::IndexColor:
            case Kind::TableColor:
                if (!std::holds_alternative<DwgColor>(v))
                    return false;
                if (f.kind == Kind::TableColor)
                    writeFullColor(data, std::get<DwgColor>(v));
                else
                    data.writeCMC(dwgKeptColorFor(std::get<DwgColor>(v), version));
                break;
            case Kind::Handle:
            case Kind::TextStyle:
                if (!std::holds_alternative<uint64_t>(v))
                    return false;
                handles.writeH(kHardPointer, std::get<uint64_t>(v));
                break;
        }
    }
    return true;
}

bool dwgKeptStyleFieldsAsStoredIn(const OdDbObject* obj, const std::vector<DwgKeptValue>& fields,
                                  DwgVersion version, std::vector<DwgKeptValue>& out) {
    // A material goes into a release as a record holding all of it, or whole.
    if (dwgIsKeptMaterial(obj)) {
        out = fields;
        return true;
    }
    if (std::vector<DwgKeptValue> converted; isTableStyle(obj)) {
        // A style that does not go into the other form without loss goes whole, and comes back as it was.
        if (!tableStyleFieldsFor(obj, fields, version, converted)) {
            out = fields;
            return true;
        }
        if (version >= DwgVersion::R2010 || dwgTableStyleFieldsAreRecord(fields)) {
            if (version >= DwgVersion::R2010) {
                out = std::move(converted);
                return true;
            }
            return dwgKeptStyleFieldsAsStoredIn(obj, converted, version, out);
        }
    }
    const Layout* layout = layoutOfFields(obj, fields);
    if (!layout)
        return false;
    // Fields of a layout that release's records do not have go into it whole, and come back as they were.
    if (layout != layoutIn(obj, version)) {
        out = fields;
        return true;
    }
    const int64_t* classVersion = layout->classVersionLeads ? std::get_if<int64_t>(&fields[0]) : nullptr;
    if (layout->classVersionLeads && !classVersion)
        return false;
    out = fields;
    for (size_t i = layout->classVersionLeads ? 1 : 0; i < fields.size(); ++i)
        if (!stored(layout->fields[i], version, classVersion ? *classVersion : 0))
            out[i] = defaultOf(layout->fields[i]);
    return true;
}

OdResBufPtr dwgKeptStyleFieldsAsDxf(const OdDbObject* obj, const std::vector<DwgKeptValue>& fields,
                                    DwgVersion version, OdDbDatabase* db) {
    if (dwgIsKeptMaterial(obj))
        return dwgKeptMaterialFieldsAsDxf(fields);
    // A record of 2010 on goes as the older form, which DXF gives with the record's version first.
    if (std::vector<DwgKeptValue> old; isTableStyle(obj) && dwgTableStyleFieldsAreRecord(fields)) {
        if (!tableStyleFieldsFor(obj, fields, DwgVersion::R2007, old))
            return OdResBufPtr();
        OdResBufPtr head = dwgKeptStyleFieldsAsDxf(obj, old, version, db);
        if (head.isNull())
            return head;
        const OdResBufPtr recordVersion = OdResBuf::newRb(280, std::get<int64_t>(fields[3]));
        head->insert(recordVersion.get());
        return head;
    }
    const Layout* layout = layoutOfFields(obj, fields);
    if (!layout)
        return OdResBufPtr();
    const int64_t* classVersion = layout->classVersionLeads ? std::get_if<int64_t>(&fields[0]) : nullptr;
    if (layout->classVersionLeads && !classVersion)
        return OdResBufPtr();
    OdResBufPtr head = OdResBuf::newRb(100, OdString(layout->marker));
    OdResBuf* tail = head.get();
    auto add = [&](OdResBufPtr rb) { tail = odResBufLink(tail, std::move(rb)); };
    for (size_t i = 0; i < fields.size(); ++i) {
        const Field& f = layout->fields[i];
        const DwgKeptValue& v = fields[i];
        if (!layout->dxfGivesEveryField && !stored(f, version, classVersion ? *classVersion : 0))
            continue;
        const int code = dxfCode(*layout, f, version);
        switch (f.kind) {
            case Kind::BD:
                add(OdResBuf::newRb(code, std::get<double>(v)));
                break;
            case Kind::Angle:
                add(OdResBuf::newRb(code, std::get<double>(v) * 180 / std::numbers::pi));
                break;
            case Kind::BLReal:
                add(OdResBuf::newRb(code, static_cast<double>(std::get<int64_t>(v))));
                break;
            case Kind::DxfConstant:
                add(OdResBuf::newRb(code, static_cast<int64_t>(f.def)));
                break;
            case Kind::DwgWord:
                break;
            case Kind::T:
                add(OdResBuf::newRb(code, OdString(std::get<std::wstring>(v).c_str())));
                break;
            case Kind::RawColor:
                add(OdResBuf::newRb(code, int64_t{static_cast<int32_t>(std::get<DwgColor>(v).rgb)}));
                break;
            case Kind::IndexColor:
            case Kind::TableColor: {
                const DwgColor& c = std::get<DwgColor>(v);
                add(OdResBuf::newRb(code, int64_t{dwgKeptColorFor(c, DwgVersion::R2000).index}));
                // A true colour gives its nearest index too, as DXF wants both.
                if (c.rgb >> 24 == 0xC2)
                    add(OdResBuf::newRb(trueColorCode(*layout, code), int64_t{c.rgb & 0xFFFFFF}));
                break;
            }
            case Kind::Handle:
                if (const uint64_t h = std::get<uint64_t>(v); h && db)
                    add(OdResBuf::newRb(code, db->getOdDbObjectId(OdDbHandle(h))));
                break;
            case Kind::TextStyle:
                add(OdResBuf::newRb(code, dwgKeptRecordName(db, std::get<uint64_t>(v), L"Standard")));
                break;
            default:
                add(OdResBuf::newRb(code, std::get<int64_t>(v)));
                break;
        }
    }
    return head;
}

}  // namespace kit::dwg
