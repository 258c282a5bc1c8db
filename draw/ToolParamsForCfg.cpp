/*
 * Fills parameter records from where their values live and sends edits back there. A constructor
 * loads the inherited fields; a setter updates the field first and then passes the value on by one
 * of three routes: the settings singleton followed by a save, the hub, or the drawing's system
 * variables. Getters that take a refresh flag reread the source when it is non-zero and otherwise
 * return the cached field. The hub and the database may both be null, in which case the value
 * stays in the record alone.
 */
#include "draw/ToolParamsForCfg.h"

#include <cmath>

#include "app/PVConfigMgr.h"
#include "kit/ge/GeContext.h"
#include "kithost/KitDebugLog.h"
#include "view/MeasureNormalParamMge.h"

namespace {

// Hands out the live singleton by reference, so an assignment through it changes the very object
// that SaveCfg writes.
CPVConfigMgr& Cfg() {
    return *CPVConfigMgr::GetInstance();
}

void SaveCfg() {
    Cfg().Save();
}

// The difference is absolute and the limit itself counts as equal. The setters use this to skip
// storing a number that has not really changed.
bool NearlyEqual(double a, double b) {
    return std::fabs(a - b) <= OdGeContext::gTol.equalPoint();
}

// The stored text colour, or by layer (logged) when the code names no colour.
OdCmColor TextColorFromConfig() {
    OdCmColor color(OdCmEntityColor::kByLayer);
    const int code = Cfg().textclr;
    // Code 0 means no colour is named, so it skips decoding and logs nothing. On a failed decode
    // the colour is rebuilt, so the result does not depend on what ColorFromPacked left in it.
    if (code != 0 && !ColorFromPacked(code, color)) {
        color = OdCmColor(OdCmEntityColor::kByLayer);
        LogDebug(L"Text color is invalid value:%d error msg:%s", code, L"Invalid color method");
    }
    return color;
}

// The text fields both text copies read from the settings and the hub.
void LoadTextBase(CDETextBaseParam& record, const std::shared_ptr<CMeasureNormalParamMge>& hub) {
    record.m_fontName = Cfg().textfontname;
    record.m_bold = Cfg().textisbold;
    record.m_italic = Cfg().textisitalics;
    record.m_color = TextColorFromConfig();
    // Without a hub the automatic flag and the height keep the values the record was constructed
    // with.
    if (hub) {
        record.m_autoHeight = hub->IsAutoTextHeight() ? 1 : 0;
        record.m_height = hub->GetTextHeight();
    }
}

// The automatic height goes through the hub, which announces it; the copy then takes the hub's height.
void ApplyAutoHeight(CDETextBaseParam& record, const std::shared_ptr<CMeasureNormalParamMge>& hub, int on) {
    if (record.m_autoHeight == on) {
        return;
    }
    // The flag is set before the hub is called, because the hub is handed this record. The height
    // is read back only afterwards, since switching the mode can change the height in effect.
    record.m_autoHeight = on;
    if (hub) {
        hub->SetAutoTextHeight(&record, on != 0);
        record.m_height = hub->GetTextHeight();
    }
}

void ApplyHeight(CDETextBaseParam& record, const std::shared_ptr<CMeasureNormalParamMge>& hub,
                 double height) {
    // An unchanged height returns here, so the hub is not called for it.
    if (NearlyEqual(record.m_height, height)) {
        return;
    }
    record.m_height = height;
    if (hub) {
        // The hub takes a float while the record keeps the full double: for 0.1 the record holds
        // 0.1 and the hub gets the nearest float, about 0.10000000149. A later copy loads the
        // hub's value.
        hub->SetTextHeight(nullptr, float(height));
    }
}

void StoreTextFontName(const std::wstring& name) {
    Cfg().textfontname = name;
    SaveCfg();
}

// The key must be a reference to a field of the settings singleton; with a copy, the save would
// write the old value. Each call saves, even when the value is the same as before.
void StoreInt(int& key, int value) {
    key = value;
    SaveCfg();
}

// A stored choice is used when it is below the number of choices, else the first choice.
int Choice(int stored, int count) {
    // With count 3, a stored 2 stays 2, while 3 and -1 both give 0. The fallback is used in the
    // copy only; the setting itself is not corrected.
    return stored >= 0 && stored < count ? stored : 0;
}

}  // namespace

// --- texts ---

template <class TRecord>
CDETextDataForCfg<TRecord>::CDETextDataForCfg(std::shared_ptr<CMeasureNormalParamMge> hub)
    : m_hub(std::move(hub)) {
    // Uses the member because the parameter has already been moved from and is empty here.
    LoadTextBase(*this, m_hub);
}

template <class TRecord>
void CDETextDataForCfg<TRecord>::SetFontName(const std::wstring& name) {
    // The base class depends on the template parameter, so its fields are found only through
    // this->; a bare m_fontName would not compile.
    this->m_fontName = name;
    StoreTextFontName(name);
}

template <class TRecord>
void CDETextDataForCfg<TRecord>::SetBold(int bold) {
    this->m_bold = bold;
    StoreInt(Cfg().textisbold, bold);
}

template <class TRecord>
void CDETextDataForCfg<TRecord>::SetItalic(int italic) {
    this->m_italic = italic;
    StoreInt(Cfg().textisitalics, italic);
}

template <class TRecord>
void CDETextDataForCfg<TRecord>::SetColor(OdCmColor color) {
    this->m_color = color;
    // The packed colour is stored as an int and decoded by TextColorFromConfig on the next load. A
    // packed value with its top bit set turns negative here, which is why the load tests for
    // non-zero and not for positive.
    StoreInt(Cfg().textclr, int(color.color()));
}

template <class TRecord>
void CDETextDataForCfg<TRecord>::SetAutoHeight(int on) {
    // Nothing is saved to the settings here; the hub receives the change, and the record's height
    // may change along with the flag.
    ApplyAutoHeight(*this, m_hub, on);
}

template <class TRecord>
void CDETextDataForCfg<TRecord>::SetHeight(double height) {
    ApplyHeight(*this, m_hub, height);
}

// The member bodies are visible only in this source file, so these instantiations supply the code
// that other sources link to. A further record type needs its own line here.
template class CDETextDataForCfg<CDESingleTextData>;
template class CDETextDataForCfg<CDEMulLineTextData>;

CDEMulLineTextDataForCfg::CDEMulLineTextDataForCfg(std::shared_ptr<CMeasureNormalParamMge> hub)
    : CDETextDataForCfg(std::move(hub)) {
    // These fields belong to the record base, so they are set in the body, after the base
    // constructor has loaded the shared text fields. Valid alignments are 0 to 2.
    m_alignment = Choice(Cfg().mtextalitype, 3);
    m_lineSpacing = Cfg().mtextlinespacingf;
    m_widthFactor = Cfg().mtextcharspacingf;
}

void CDEMulLineTextDataForCfg::SetAlignment(int alignment) {
    m_alignment = alignment;
    StoreInt(Cfg().mtextalitype, alignment);
}

void CDEMulLineTextDataForCfg::SetLineSpacing(double factor) {
    // Skips the write to disk when the factor is the same within tolerance.
    if (NearlyEqual(m_lineSpacing, factor)) {
        return;
    }
    m_lineSpacing = factor;
    // The setting is a float, so a copy made later starts from the narrowed factor, while this one
    // keeps the double.
    Cfg().mtextlinespacingf = float(factor);
    SaveCfg();
}

void CDEMulLineTextDataForCfg::SetWidthFactor(double factor) {
    if (NearlyEqual(m_widthFactor, factor)) {
        return;
    }
    m_widthFactor = factor;
    Cfg().mtextcharspacingf = float(factor);
    SaveCfg();
}

// --- leaders ---

CDELeaderDimDataForCfg::CDELeaderDimDataForCfg() {
    // Three alignments (0 to 2) and four head shapes (0 to 3) are accepted; a stored head shape of
    // 4 loads as 0. The counts must grow with the choices, or a new last choice would load as the
    // first.
    m_textAlignType = Choice(Cfg().leadertalitype, 3);
    m_headShapeType = Choice(Cfg().leaderhstype, 4);
}

void CDELeaderDimDataForCfg::SetTextAlignType(int type) {
    m_textAlignType = type;
    StoreInt(Cfg().leadertalitype, type);
}

void CDELeaderDimDataForCfg::SetHeadShapeType(int type) {
    m_headShapeType = type;
    StoreInt(Cfg().leaderhstype, type);
}

CDEMLeaderDimDataForCfg::CDEMLeaderDimDataForCfg() {
    // This leader has its own settings keys, so its choices are independent of the plain leader's.
    // The fixed angle has five choices, 0 to 4.
    m_textAlignType = Choice(Cfg().mleadertalitype, 3);
    m_fixedAngleType = Choice(Cfg().mleaderfangletype, 5);
    m_headShapeType = Choice(Cfg().mleaderhstype, 4);
}

void CDEMLeaderDimDataForCfg::SetTextAlignType(int type) {
    m_textAlignType = type;
    StoreInt(Cfg().mleadertalitype, type);
}

void CDEMLeaderDimDataForCfg::SetFixedAngleType(int type) {
    m_fixedAngleType = type;
    StoreInt(Cfg().mleaderfangletype, type);
}

void CDEMLeaderDimDataForCfg::SetHeadShapeType(int type) {
    m_headShapeType = type;
    StoreInt(Cfg().mleaderhstype, type);
}

CDELTLeaderDimDataForCfg::CDELTLeaderDimDataForCfg() {
    // Only 0 and 1 are accepted here: a stored 2, valid for the other two leaders, loads as 0.
    m_textAlignType = Choice(Cfg().ltleadertalitype, 2);
    m_hasCirclePoint = Cfg().ltleaderhascircpt;
}

void CDELTLeaderDimDataForCfg::SetTextAlignType(int type) {
    m_textAlignType = type;
    StoreInt(Cfg().ltleadertalitype, type);
}

void CDELTLeaderDimDataForCfg::SetHasCirclePoint(int on) {
    m_hasCirclePoint = on;
    StoreInt(Cfg().ltleaderhascircpt, on);
}

// --- the drawing's current line properties ---

void CDELineParamDrawingCurrent::LoadCurrent(CDELineBaseParam& record) const {
    // With no drawing the record keeps the values it already has. The record is passed in because
    // this helper class is not itself a record; the line copies inherit from both and pass
    // themselves.
    if (!m_database) {
        return;
    }
    record.m_linetype = m_database->getCELTYPE();
    const OdDbFieldValue weight = m_database->getSysVar(L"CELWEIGHT");
    // get_if yields null when the variable holds another type, so the previous weight is kept
    // instead of an exception being thrown. The scale below works the same way, expecting a
    // double.
    if (const auto* v = std::get_if<std::int64_t>(&weight)) {
        record.m_lineWeight = int(*v);
    }
    const OdDbFieldValue scale = m_database->getSysVar(L"CELTSCALE");
    if (const auto* v = std::get_if<double>(&scale)) {
        record.m_linetypeScale = *v;
    }
}

// Gives by layer when there is no drawing or CECOLOR does not hold an integer. Otherwise the
// number is taken as a colour index, the form in which StoreColor writes it.
OdCmColor CDELineParamDrawingCurrent::CurrentColor() const {
    OdCmColor color(OdCmEntityColor::kByLayer);
    if (!m_database) {
        return color;
    }
    const OdDbFieldValue value = m_database->getSysVar(L"CECOLOR");
    if (const auto* v = std::get_if<std::int64_t>(&value)) {
        color.setColorIndex(std::int16_t(*v));
    }
    return color;
}

void CDELineParamDrawingCurrent::StoreColor(const OdCmColor& color) const {
    if (!m_database) {
        return;
    }
    // The drawing keeps its current colour as an index: a true colour is stored as its nearest index.
    std::int16_t index = 256;
    // Index 0 stands for by block and 256 for by layer, so the starting value covers by layer and
    // every colour method not tested here. After a true colour is set, the copy still holds the
    // exact colour until a refresh reads back the nearest index.
    if (color.isByBlock()) {
        index = 0;
    } else if (color.isByACI()) {
        index = color.colorIndex();
    } else if (color.isByColor()) {
        index = OdCmEntityColor::lookUpACI(color.red(), color.green(), color.blue());
    }
    // The value is widened to 64 bits because CurrentColor looks for exactly that type in the
    // variant.
    m_database->setSysVar(L"CECOLOR", OdDbFieldValue(std::int64_t(index)));
}

void CDELineParamDrawingCurrent::StoreLinetype(const OdDbObjectId& id) const {
    // A null id leaves the drawing's current linetype as it was; the copy's own field returns to
    // that linetype at the next refresh.
    if (m_database && !id.isNull()) {
        m_database->setSysVar(L"CELTYPE", OdDbFieldValue(id));
    }
}

void CDELineParamDrawingCurrent::StoreLineWeight(int weight) const {
    if (m_database) {
        m_database->setSysVar(L"CELWEIGHT", OdDbFieldValue(std::int64_t(weight)));
    }
}

void CDELineParamDrawingCurrent::StoreLinetypeScale(double scale) const {
    if (m_database) {
        m_database->setSysVar(L"CELTSCALE", OdDbFieldValue(scale));
    }
}

// The setters call this after the drawing has been updated, so a listener that rereads the drawing
// sees the new value.
void CDELineParamDrawingCurrent::Announce(const void* sender, int id) const {
    if (m_hub) {
        m_hub->NotifyChanged(sender, id);
    }
}

// --- shape line ---

CDEDimLineParamForCfg::CDEDimLineParamForCfg(OdDbDatabasePtr database,
                                             std::shared_ptr<CMeasureNormalParamMge> hub, int hasFill)
    : CDELineParamDrawingCurrent(std::move(database), std::move(hub)), m_hasFill(hasFill) {
    // Tests the member, as the parameter has been moved away. Colour and fill come from the hub,
    // while linetype, weight and scale come from the drawing, so either source can be absent
    // without affecting the other.
    if (m_hub) {
        m_color = m_hub->GetCloudLineColor();
        if (m_hasFill) {
            m_fillColor = std::make_shared<OdCmColor>(m_hub->GetDimShapeFillColor());
        }
    }
    LoadCurrent(*this);
}

OdCmColor CDEDimLineParamForCfg::GetColor(int refresh) {
    if (refresh && m_hub) {
        m_color = m_hub->GetCloudLineColor();
    }
    return m_color;
}

std::shared_ptr<OdCmColor> CDEDimLineParamForCfg::GetFillColor(int refresh) {
    if (refresh && m_hasFill && m_hub) {
        // A new colour object is made instead of changing the old one, so a pointer returned
        // earlier keeps the colour it had.
        m_fillColor = std::make_shared<OdCmColor>(m_hub->GetDimShapeFillColor());
    }
    return m_fillColor;
}

OdDbObjectId CDEDimLineParamForCfg::GetLinetype(int refresh) {
    if (refresh) {
        // Refreshing one property reloads all three that come from the drawing, so the cached
        // weight and scale are renewed too.
        LoadCurrent(*this);
    }
    return m_linetype;
}

int CDEDimLineParamForCfg::GetLineWeight(int refresh) {
    if (refresh) {
        LoadCurrent(*this);
    }
    return m_lineWeight;
}

double CDEDimLineParamForCfg::GetLinetypeScale(int refresh) {
    if (refresh) {
        LoadCurrent(*this);
    }
    return m_linetypeScale;
}

void CDEDimLineParamForCfg::SetColor(OdCmColor color) {
    m_color = color;
    if (m_hub) {
        // The colour goes to the hub only; the drawing's CECOLOR is left alone, unlike in the line
        // and polyline copies.
        m_hub->SetCloudLineColor(m_sender, color);
    }
}

void CDEDimLineParamForCfg::SetFillColor(std::shared_ptr<OdCmColor> color) {
    // A copy made without fill drops whatever it is given and does not tell the hub, so the shared
    // fill colour stays unchanged.
    if (!m_hasFill) {
        m_fillColor.reset();
        return;
    }
    // The qualified call runs the record's own setter; an unqualified one would call this override
    // again without end.
    CDELineBaseParam::SetFillColor(color);
    if (m_hub) {
        // A null pointer means no fill. The hub takes a colour by value, so null is translated to
        // a colour of method none.
        m_hub->SetDimShapeFillColor(m_sender, color ? *color : OdCmColor(OdCmEntityColor::kNone));
    }
}

void CDEDimLineParamForCfg::SetLinetype(OdDbObjectId id) {
    // Record, drawing, then announcement: the order matters to listeners, who may read either of
    // the first two. The weight and scale setters follow the same order.
    m_linetype = id;
    StoreLinetype(id);
    Announce(m_sender, kMNPLinetype);
}

void CDEDimLineParamForCfg::SetLineWeight(int weight) {
    m_lineWeight = weight;
    StoreLineWeight(weight);
    Announce(m_sender, kMNPLineWeight);
}

void CDEDimLineParamForCfg::SetLinetypeScale(double scale) {
    m_linetypeScale = scale;
    StoreLinetypeScale(scale);
    Announce(m_sender, kMNPLinetypeScale);
}

// --- line and polyline ---

#define NP_LINE_COPY_BODIES(Class)                                                      \
    Class::Class(OdDbDatabasePtr database, std::shared_ptr<CMeasureNormalParamMge> hub) \
        : CDELineParamDrawingCurrent(std::move(database), std::move(hub)) {             \
        m_color = CurrentColor();                                                       \
        LoadCurrent(*this);                                                             \
    }                                                                                   \
    OdCmColor Class::GetColor(int refresh) {                                            \
        if (refresh) {                                                                  \
            m_color = CurrentColor();                                                   \
        }                                                                               \
        return m_color;                                                                 \
    }                                                                                   \
    OdDbObjectId Class::GetLinetype(int refresh) {                                      \
        if (refresh) {                                                                  \
            LoadCurrent(*this);                                                         \
        }                                                                               \
        return m_linetype;                                                              \
    }                                                                                   \
    int Class::GetLineWeight(int refresh) {                                             \
        if (refresh) {                                                                  \
            LoadCurrent(*this);                                                         \
        }                                                                               \
        return m_lineWeight;                                                            \
    }                                                                                   \
    double Class::GetLinetypeScale(int refresh) {                                       \
        if (refresh) {                                                                  \
            LoadCurrent(*this);                                                         \
        }                                                                               \
        return m_linetypeScale;                                                         \
    }                                                                                   \
    void Class::SetColor(OdCmColor color) {                                             \
        m_color = color;                                                                \
        StoreColor(color);                                                              \
        Announce(m_sender, kMNPColor);                                                  \
    }                                                                                   \
    void Class::SetFillColor(std::shared_ptr<OdCmColor>) {                              \
        m_fillColor.reset();                                                            \
    }                                                                                   \
    void Class::SetLinetype(OdDbObjectId id) {                                          \
        m_linetype = id;                                                                \
        StoreLinetype(id);                                                              \
        Announce(m_sender, kMNPLinetype);                                               \
    }                                                                                   \
    void Class::SetLineWeight(int weight) {                                             \
        m_lineWeight = weight;                                                          \
        StoreLineWeight(weight);                                                        \
        Announce(m_sender, kMNPLineWeight);                                             \
    }                                                                                   \
    void Class::SetLinetypeScale(double scale) {                                        \
        m_linetypeScale = scale;                                                        \
        StoreLinetypeScale(scale);                                                      \
        Announce(m_sender, kMNPLinetypeScale);                                          \
    }

// Both classes get identical bodies from the macro because they derive from different records and
// so cannot simply inherit them. An override added to the macro must be declared in both classes.
// Here the colour is read from and written to CECOLOR and announced by the copy itself, and
// setting a fill always clears it. The polyline's segment kind and widths are not touched.
NP_LINE_COPY_BODIES(CDENormalLineParamForCfg)
NP_LINE_COPY_BODIES(CDEPolylineParamForCfg)
#undef NP_LINE_COPY_BODIES

// --- colour fill ---

CDEHatchClrParamForCfg::CDEHatchClrParamForCfg() {
    // The reference reaches the live settings, so the repairs below change and save the real
    // values.
    CPVConfigMgr& cfg = Cfg();
    // The region mode is 0 or 1. A stored 5, for example, becomes 0 both in the copy and in the
    // settings.
    if (cfg.hatchcetype == 0 || cfg.hatchcetype == 1) {
        m_regionMode = cfg.hatchcetype;
    } else {
        m_regionMode = 0;
        StoreInt(cfg.hatchcetype, 0);
    }
    // A stored 0 means no colour was chosen, and the record's default fill colour stays.
    if (cfg.hatchcfillclr != 0) {
        OdCmColor color;
        if (ColorFromPacked(cfg.hatchcfillclr, color)) {
            m_fillColor = color;
        } else {
            // An undecodable colour becomes index 8 in this copy only. The setting is not
            // rewritten, so the message is logged again for each new copy until a colour is set.
            m_fillColor = OdCmColor::fromACI(8);
            LogDebug(L"Hatch fill color is invalid value:%d error msg:%s", cfg.hatchcfillclr,
                     L"Invalid color method");
        }
    }
    // A stored 130 is used as 100 and saved as 100; 100 itself is accepted as it stands.
    if (cfg.hatchcntransp <= 100) {
        m_opacity = cfg.hatchcntransp;
    } else {
        m_opacity = 100;
        StoreInt(cfg.hatchcntransp, 100);
    }
}

void CDEHatchClrParamForCfg::SetRegionMode(int mode) {
    m_regionMode = mode;
    StoreInt(Cfg().hatchcetype, mode);
}

void CDEHatchClrParamForCfg::SetFillColor(OdCmColor color) {
    m_fillColor = color;
    StoreInt(Cfg().hatchcfillclr, int(color.color()));
}

void CDEHatchClrParamForCfg::SetOpacity(int percent) {
    m_opacity = percent > 100 ? 100 : percent;
    // Stores the limited field, not the argument, so copy and settings agree: 150 gives 100 in
    // both.
    StoreInt(Cfg().hatchcntransp, m_opacity);
}
