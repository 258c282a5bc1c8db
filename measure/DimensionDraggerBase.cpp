#include "measure/DimensionDraggerBase.h"

#include <algorithm>
#include <cstdint>

#include "kithost/CadLayerCacheMge.h"
#include "measure/MeasureDimensions.h"
#include "view/MeasureNormalParamMge.h"

ODRX_CONS_DEFINE_MEMBERS(CDimensionDraggerBase, CQZDraggerBase)

namespace {

// DXF group codes of the dimension variables the measure settings decide.
constexpr std::int16_t kDimAsz = 41;
constexpr std::int16_t kDimTxt = 140;
constexpr std::int16_t kDimLfac = 144;
constexpr std::int16_t kDimAdec = 179;
constexpr std::int16_t kDimDec = 271;

void AddReal(OdResBufPtr& tail, std::int16_t code, double value) {
    OdResBufPtr c = OdResBuf::newRb(OdResBuf::kDxfXdInteger16, code);
    OdResBufPtr v = OdResBuf::newRb(OdResBuf::kDxfXdReal, value);
    tail->setNext(c);
    c->setNext(v);
    tail = v;
}

void AddInt(OdResBufPtr& tail, std::int16_t code, std::int16_t value) {
    OdResBufPtr c = OdResBuf::newRb(OdResBuf::kDxfXdInteger16, code);
    OdResBufPtr v = OdResBuf::newRb(OdResBuf::kDxfXdInteger16, value);
    tail->setNext(c);
    c->setNext(v);
    tail = v;
}

}  // namespace

void ApplyMeasureSettingsToDimension(OdDbDimension* dimension, const CMeasureNormalParamMge& hub) {
    if (!dimension) {
        return;
    }
    OdResBufPtr head = OdResBuf::newRb(OdResBuf::kDxfRegAppName, OdString(L"ACAD"));
    OdResBufPtr tail = OdResBuf::newRb(OdResBuf::kDxfXdAsciiString, OdString(L"DSTYLE"));
    head->setNext(tail);
    OdResBufPtr open = OdResBuf::newRb(OdResBuf::kDxfXdControlString, OdString(L"{"));
    tail->setNext(open);
    tail = open;
    const std::int16_t precision = std::int16_t(std::max(0, std::min(8, hub.GetPrecision())));
    AddInt(tail, kDimDec, precision);
    AddInt(tail, kDimAdec, precision);
    if (hub.GetMeasureTextSize() > 0) {
        AddReal(tail, kDimTxt, hub.GetMeasureTextSize());
    }
    if (hub.GetMeasureArrowSize() > 0) {
        AddReal(tail, kDimAsz, hub.GetMeasureArrowSize());
    }
    AddReal(tail, kDimLfac, hub.GetScaleRatio());
    tail->setNext(OdResBuf::newRb(OdResBuf::kDxfXdControlString, OdString(L"}")));
    odThrowIfFailed(dimension->setXData(head.get()));
}

CDimensionEntityHelper::CDimensionEntityHelper(std::shared_ptr<TQZDraggerDrawParam> param,
                                               OdDbDimensionPtr dimension)
    : CEntityHelperBase(param ? param->database : OdDbDatabasePtr(),
                        param ? param->helperView : OdGsViewPtr(), param ? param->model : OdGsModelPtr(),
                        param ? param->snapManager : IQZSnapManagerPtr(), 1, 0),
      m_dimension(std::move(dimension)) {}

std::vector<OdDbEntityPtr> CDimensionEntityHelper::BuildEntities() {
    return {OdDbEntityPtr(m_dimension.get())};
}

void CDimensionEntityHelper::OnEntityReplaced(const OdDbEntityPtr& before, const OdDbEntityPtr& after) {
    if (before.get() == m_dimension.get()) {
        m_dimension = OdDbDimension::cast(after.get());
    }
}

void CDimensionEntityHelper::Update() {
    if (m_entities.empty()) {
        return;
    }
    RefreshView(m_entities);
}

OdDbObjectId CDimensionDraggerBase::MeasureLayer() const {
    if (m_drawParam && m_drawParam->layerCache) {
        EnsureMarkApp(m_drawParam->database.get());
        const OdDbObjectId id = m_drawParam->layerCache->GetCurrentMeasureLayerId();
        if (!id.isNull()) {
            return id;
        }
    }
    return m_drawParam && m_drawParam->database ? m_drawParam->database->getCLAYER() : OdDbObjectId();
}

void CDimensionDraggerBase::PrepareDimension(OdDbDimension* dimension) const {
    OdDbDatabase* db = m_drawParam ? m_drawParam->database.get() : nullptr;
    if (!db) {
        return;
    }
    dimension->setDatabaseDefaults(db);
    dimension->setDimensionStyle(db->getDIMSTYLE());
    const OdDbObjectId layer = MeasureLayer();
    if (!layer.isNull()) {
        dimension->setLayer(layer);
    }
    dimension->setColor(MakeMeasureLineColor());
    if (m_hub) {
        ApplyMeasureSettingsToDimension(dimension, *m_hub);
    }
}
