#include "measure/DimensionDraggerBase.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "kit/db/DbDimStyleTableRecord.h"
#include "kithost/CadLayerCacheMge.h"
#include "measure/MeasureDimensions.h"
#include "view/MeasureNormalParamMge.h"

ODRX_CONS_DEFINE_MEMBERS(CDimensionDraggerBase, CQZDraggerBase)

namespace {

// DXF group codes of the dimension variables the measure settings decide.
constexpr std::int16_t kDimScale = 40;
constexpr std::int16_t kDimAsz = 41;
constexpr std::int16_t kDimTxt = 140;
constexpr std::int16_t kDimLfac = 144;
constexpr std::int16_t kDimAdec = 179;
constexpr std::int16_t kDimDec = 271;

}  // namespace

void SetDimensionOverrides(OdDbDimension* dimension, const std::vector<TDimOverride>& values) {
    // The overrides already on the dimension stay unless a new value for the same variable replaces
    // them; the others the user or another program set are kept in their order.
    std::vector<std::pair<std::int16_t, OdResBufPtr>> kept;
    bool inList = false;
    for (OdResBufPtr rb = dimension->xData(L"ACAD"); rb; rb = rb->next()) {
        if (rb->restype() == OdResBuf::kDxfXdControlString) {
            inList = rb->getString() == L"{";
            continue;
        }
        if (!inList || rb->restype() != OdResBuf::kDxfXdInteger16 || !rb->next()) {
            continue;
        }
        const std::int16_t code = rb->getInt16();
        rb = rb->next();
        kept.emplace_back(code, rb);
    }
    for (const TDimOverride& v : values) {
        OdResBufPtr value = v.isReal ? OdResBuf::newRb(OdResBuf::kDxfXdReal, v.real)
                                     : OdResBuf::newRb(OdResBuf::kDxfXdInteger16, v.integer);
        bool replaced = false;
        for (auto& k : kept) {
            if (k.first == v.code) {
                k.second = value;
                replaced = true;
            }
        }
        if (!replaced) {
            kept.emplace_back(v.code, value);
        }
    }
    OdResBufPtr head = OdResBuf::newRb(OdResBuf::kDxfRegAppName, OdString(L"ACAD"));
    OdResBufPtr tail = OdResBuf::newRb(OdResBuf::kDxfXdAsciiString, OdString(L"DSTYLE"));
    head->setNext(tail);
    OdResBufPtr open = OdResBuf::newRb(OdResBuf::kDxfXdControlString, OdString(L"{"));
    tail->setNext(open);
    tail = open;
    for (const auto& k : kept) {
        OdResBufPtr code = OdResBuf::newRb(OdResBuf::kDxfXdInteger16, k.first);
        OdResBufPtr value = OdResBuf::newRb(k.second->restype());
        value->copyFrom(k.second.get());
        tail->setNext(code);
        code->setNext(value);
        tail = value;
    }
    tail->setNext(OdResBuf::newRb(OdResBuf::kDxfXdControlString, OdString(L"}")));
    odThrowIfFailed(dimension->setXData(head.get()));
}

void ApplyMeasureSettingsToDimension(OdDbDimension* dimension, const CMeasureNormalParamMge& hub) {
    if (!dimension) {
        return;
    }
    const std::int16_t precision = std::int16_t(std::max(0, std::min(8, hub.GetPrecision())));
    std::vector<TDimOverride> values = {TDimOverride::Int(kDimDec, precision),
                                        TDimOverride::Int(kDimAdec, precision)};
    // The settings give sizes in drawing units, as they are to be seen; a dimension draws its sizes
    // times its overall scale, so they are stored divided by it. A scale of 0 (taken from the
    // viewport the dimension is seen through) reads differently from one program to the next: the
    // measure gets its own scale of 1 so that every reader draws it at the settings' size.
    double scale = 1.0;
    if (OdDbDimStyleTableRecordPtr style = dimension->effectiveStyle()) {
        scale = style->dimscale();
    }
    if (!(scale > 0) || !std::isfinite(scale)) {
        scale = 1.0;
        values.push_back(TDimOverride::Real(kDimScale, 1.0));
    }
    if (hub.GetMeasureTextSize() > 0) {
        values.push_back(TDimOverride::Real(kDimTxt, hub.GetMeasureTextSize() / scale));
    }
    if (hub.GetMeasureArrowSize() > 0) {
        values.push_back(TDimOverride::Real(kDimAsz, hub.GetMeasureArrowSize() / scale));
    }
    values.push_back(TDimOverride::Real(kDimLfac, hub.GetScaleRatio()));
    SetDimensionOverrides(dimension, values);
}

// The picture entities of a dimension, shown and never committed.
class CDimensionEntityHelper::CPicture : public CEntityHelperBase {
public:
    CPicture(const std::shared_ptr<TQZDraggerDrawParam>& param, const OdDbDimension* dimension)
        : CEntityHelperBase(param ? param->database : OdDbDatabasePtr(),
                            param ? param->helperView : OdGsViewPtr(), param ? param->model : OdGsModelPtr(),
                            param ? param->snapManager : IQZSnapManagerPtr(), 1, 0),
          m_dimension(dimension) {}

protected:
    std::vector<OdDbEntityPtr> BuildEntities() override {
        std::vector<OdDbEntityPtr> out;
        OdRxObjectPtrArray picture;
        if (m_dimension->generatePicture(picture) != eOk) {
            return out;
        }
        for (const OdRxObjectPtr& o : picture) {
            OdDbEntityPtr e = OdDbEntity::cast(o.get());
            // The definition points are not drawn.
            if (e && e->layer().iCompare(L"DEFPOINTS") != 0) {
                e->setColor(m_dimension->color());
                out.push_back(e);
            }
        }
        return out;
    }

private:
    const OdDbDimension* m_dimension;
};

CDimensionEntityHelper::CDimensionEntityHelper(std::shared_ptr<TQZDraggerDrawParam> param,
                                               OdDbDimensionPtr dimension)
    : CEntityHelperBase(param ? param->database : OdDbDatabasePtr(),
                        param ? param->helperView : OdGsViewPtr(), param ? param->model : OdGsModelPtr(),
                        param ? param->snapManager : IQZSnapManagerPtr(), 1, 0),
      m_param(std::move(param)),
      m_dimension(std::move(dimension)) {
    Rebuild();
}

std::vector<OdDbEntityPtr> CDimensionEntityHelper::BuildEntities() {
    return {OdDbEntityPtr(m_dimension.get())};
}

void CDimensionEntityHelper::OnEntityReplaced(const OdDbEntityPtr& before, const OdDbEntityPtr& after) {
    if (before.get() == m_dimension.get()) {
        m_dimension = OdDbDimension::cast(after.get());
    }
}

void CDimensionEntityHelper::ShowPreview() {
    HidePreview();
    m_picture = std::make_shared<CPicture>(m_param, m_dimension.get());
    m_picture->Rebuild();
    m_picture->ShowInView();
    // The view draws transient drawables it was told changed; new ones count as changed too.
    m_picture->RefreshView(m_picture->GetEntities());
}

void CDimensionEntityHelper::HidePreview() {
    if (m_picture) {
        m_picture->HideFromView();
        m_picture.reset();
    }
}

int CDimensionEntityHelper::Commit() {
    HidePreview();
    const int result = CommitToDatabase();
    if (result == kCommitFailed) {
        ShowPreview();
    }
    return result;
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
