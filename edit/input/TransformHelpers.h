// The input helpers of the last step of the edit operations and of the tools that place or turn what is
// already drawn: a window beside the cursor for the typed value, an optional band from the base point,
// and copies of the entities shown where the step would put them (placed, scaled, turned or mirrored)
// as the cursor moves. The user reads the helper's transform, or its window's value, at the click.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "edit/input/DrawParamInputWnd.h"
#include "edit/input/InputHelpers.h"
#include "view/tools/GuideLines.h"

// The frame the transform helpers share: the move, its pull where the helper aligns, the band and the
// copies following the transform the subclass makes of the point.
class CTransformHelperBase : public CInputHelperBase {
public:
    void OnMouseMove(POINT screen, const OdGePoint3d& world) override;
    const std::shared_ptr<OdGeMatrix3d>& GetTransform() const { return m_previews.GetTransform(); }
    const CPreviewCopies& GetPreviews() const { return m_previews; }
    const OdGePoint3d& GetBase() const { return m_base; }

protected:
    CTransformHelperBase(const OdGePoint3d& base, std::shared_ptr<TQZDraggerDrawParam> param,
                         std::shared_ptr<CMeasureNormalParamMge> hub, bool align);
    virtual OdGeMatrix3d NewTransform(const OdGePoint3d& p) = 0;
    // Takes the typed value at the click and moves the copies there without a redraw.
    void ApplyTyped();
    // Copies of the ids, or the one entity given (used itself, a block reference made for a paste).
    void MakePreviews(const std::shared_ptr<std::vector<OdDbObjectId>>& ids, OdDbEntityPtr entity);

    OdGePoint3d m_base;
    bool m_align;
    std::shared_ptr<std::vector<OdDbObjectId>> m_ids;
    CPreviewCopies m_previews;
};

// Copies placed at the cursor (or the typed X and Y).
class CCopyEntityHelper : public CTransformHelperBase {
public:
    CCopyEntityHelper(const OdGePoint3d& base, POINT screen, const OdGePoint3d& current,
                      const std::wstring& label, std::shared_ptr<TQZDraggerDrawParam> param,
                      std::shared_ptr<std::vector<OdDbObjectId>> ids);
    CCopyEntityHelper(const OdGePoint3d& base, POINT screen, const OdGePoint3d& current,
                      const std::wstring& label, std::shared_ptr<TQZDraggerDrawParam> param,
                      OdDbEntityPtr entity);
    void ApplyTypedPoint() { ApplyTyped(); }

protected:
    OdGeMatrix3d NewTransform(const OdGePoint3d& p) override;
};

// Given entities (not in the drawing) placed at the cursor.
class CInsertEntityHelper : public CTransformHelperBase {
public:
    CInsertEntityHelper(const OdGePoint3d& base, POINT screen, const OdGePoint3d& current,
                        const std::wstring& label, std::shared_ptr<TQZDraggerDrawParam> param,
                        const std::vector<OdDbEntityPtr>& entities);

protected:
    OdGeMatrix3d NewTransform(const OdGePoint3d& p) override;
};

// Copies scaled about the base point by the window's factor (a factor of 0 or below previews as 1).
class CScaleEntityHelper : public CTransformHelperBase {
public:
    CScaleEntityHelper(const OdGePoint3d& base, POINT screen, const OdGePoint3d& current,
                       std::shared_ptr<TQZDraggerDrawParam> param, double width, double height,
                       std::shared_ptr<std::vector<OdDbObjectId>> ids);
    double Factor() const;

protected:
    OdGeMatrix3d NewTransform(const OdGePoint3d& p) override;
};

// Copies turned about the base point, around the view's eye axis, by the window's angle.
class CRotateEntityHelper : public CTransformHelperBase {
public:
    CRotateEntityHelper(const OdGePoint3d& base, POINT screen, const OdGePoint3d& current,
                        const std::wstring& label, std::shared_ptr<TQZDraggerDrawParam> param,
                        std::shared_ptr<CMeasureNormalParamMge> hub, const TRubberBandOption& options,
                        std::shared_ptr<std::vector<OdDbObjectId>> ids);
    CRotateEntityHelper(const OdGePoint3d& base, POINT screen, const OdGePoint3d& current,
                        const std::wstring& label, std::shared_ptr<TQZDraggerDrawParam> param,
                        std::shared_ptr<CMeasureNormalParamMge> hub, const TRubberBandOption& options,
                        OdDbEntityPtr entity);
    void ApplyTypedAngle() { ApplyTyped(); }

protected:
    OdGeMatrix3d NewTransform(const OdGePoint3d& p) override;

private:
    void Open(POINT screen, const OdGePoint3d& current, const std::wstring& label,
              const TRubberBandOption& options);
};

// Copies mirrored across the line from the base point to the cursor.
class CMirrorEntityHelper : public CTransformHelperBase {
public:
    CMirrorEntityHelper(const OdGePoint3d& base, POINT screen, const OdGePoint3d& current,
                        const std::wstring& polarLabel, const std::wstring& coordinateLabel,
                        std::shared_ptr<TQZDraggerDrawParam> param,
                        std::shared_ptr<CMeasureNormalParamMge> hub, const TRubberBandOption& options,
                        std::shared_ptr<std::vector<OdDbObjectId>> ids);

protected:
    OdGeMatrix3d NewTransform(const OdGePoint3d& p) override;
};

// The mirroring across the line through base and p in the plane of the given normal.
OdGeMatrix3d MirrorAcrossLine(const OdGePoint3d& base, const OdGePoint3d& p, const OdGeVector3d& normal);

// The break's length window and its proportion line from the pick point; the break drives both.
class CEntCutOffHelper : public CInputHelperBase {
public:
    CEntCutOffHelper(const OdGePoint3d& pick, POINT screen, const OdGePoint3d& current,
                     const std::wstring& label, std::shared_ptr<TQZDraggerDrawParam> param,
                     std::shared_ptr<std::vector<TChainCurve>> curves);
    ~CEntCutOffHelper() override;
    CProportionLine* GetProportionLine() const { return m_line.get(); }

private:
    CProportionLinePtr m_line;
};
