// The base of the measure tools and the leader tools: a markup tool whose result is a measure object on
// the current measure layer, styled by the view's measure settings.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "draw/DrawToolBase.h"
#include "draw/EntityHelperBase.h"
#include "kit/db/DbDimension.h"

class CMeasureNormalParamMge;

// One dimension variable a dimension keeps as its own override, by its DXF group code.
struct TDimOverride {
    std::int16_t code;
    bool isReal;
    double real;
    std::int16_t integer;
    static TDimOverride Real(std::int16_t code, double value) { return {code, true, value, 0}; }
    static TDimOverride Int(std::int16_t code, std::int16_t value) { return {code, false, 0.0, value}; }
};

// Sets these overrides on the dimension, keeping its other overrides; raises the kit's error.
void SetDimensionOverrides(OdDbDimension* dimension, const std::vector<TDimOverride>& values);

// Gives a dimension the measure settings as its own style overrides: the precision (DIMDEC/DIMADEC),
// text size (DIMTXT), arrowhead size (DIMASZ) and the scale ratio as the length factor (DIMLFAC).
void ApplyMeasureSettingsToDimension(OdDbDimension* dimension, const CMeasureNormalParamMge& hub);

// Shows one dimension as a preview (its picture, which a dimension outside the drawing cannot draw
// itself) and commits the dimension as one recorded change.
class CDimensionEntityHelper : public CEntityHelperBase {
public:
    CDimensionEntityHelper(std::shared_ptr<TQZDraggerDrawParam> param, OdDbDimensionPtr dimension);
    OdDbDimension* GetDimension() const { return m_dimension.get(); }
    // Shows the picture for the dimension's points and settings as they are now.
    void ShowPreview();
    void HidePreview();
    bool IsPreviewShown() const { return m_picture && m_picture->IsShown(); }
    size_t PreviewEntityCount() const { return m_picture ? m_picture->GetEntities().size() : 0; }
    // See EntityCommitResult; the preview goes first.
    int Commit();

protected:
    std::vector<OdDbEntityPtr> BuildEntities() override;
    void OnEntityReplaced(const OdDbEntityPtr& before, const OdDbEntityPtr& after) override;

private:
    class CPicture;
    std::shared_ptr<TQZDraggerDrawParam> m_param;
    OdDbDimensionPtr m_dimension;
    std::shared_ptr<CEntityHelperBase> m_picture;
};

class CDimensionDraggerBase : public CDrawToolBase {
public:
    ODRX_DECLARE_MEMBERS(CDimensionDraggerBase);
    CDimensionDraggerBase() = default;

    bool StartFromEditor(const TQZDraggerStartArgs&) override { return false; }

protected:
    void OnSettingChanged(int id) override { (void)id; }
    // The layer new measure objects go on: the drawing's current measure layer, else the current layer.
    OdDbObjectId MeasureLayer() const;
    // A new dimension of the drawing's current dimension style on the measure layer, styled by the hub.
    void PrepareDimension(OdDbDimension* dimension) const;
};
