// The break tool (143): the user points at a line, arc or lightweight polyline of the current space (the
// entity that gives the snap point, that point being the first break point), clicks, then shows the
// second break point or types the gap's length, and clicks again: the part between is removed, or for a
// zero gap the entity is cut in two. Then the tool waits for the next entity.
#pragma once

#include <memory>
#include <vector>

#include "edit/input/DrawParamInputWnd.h"
#include "view/CadEntityHighlightAuto.h"
#include "view/SnapManager.h"
#include "view/tools/QZDraggerBase.h"

class CEntCutOffHelper;
class CMeasureNormalParamMge;

class CDEntityCutOff : public CQZDraggerBase {
public:
    ODRX_DECLARE_MEMBERS(CDEntityCutOff);
    CDEntityCutOff();
    ~CDEntityCutOff() override;

    // The entity under the snap, lit while the record lives.
    struct TSnapEntity {
        std::shared_ptr<TQZSMSnapPoint> snap;
        std::shared_ptr<CCadEntityHighlightAuto> highlight;
    };

    bool StartFromEditor(const TQZDraggerStartArgs& args) override;
    void Start(std::shared_ptr<TQZDraggerDrawParam> param, std::shared_ptr<CMeasureNormalParamMge> measure);

    void OnMouseMove(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void OnMouseLeave(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void OnLButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void OnKeyDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    int IsBusy() override;
    void Cancel(int& handled) override;

    const std::shared_ptr<TSnapEntity>& GetCandidate() const { return m_candidate; }
    CEntCutOffHelper* GetHelper() const { return m_helper.get(); }

    // The entity's line and arc pieces in the world, in its own order (a polyline's degenerate segments
    // left out); empty for anything else.
    static std::vector<TChainCurve> CollectEntityCurves(const OdDbEntity* entity);

private:
    std::shared_ptr<TSnapEntity> FindSnapEntity(const std::shared_ptr<TQZSMSnapPoint>& snap);
    void Hover(int& handled);
    void Pick(int& handled);
    void PreviewGap(int& handled);
    void Break(int& handled);
    void ClearToolTip();
    void FirstPrompt();

    std::shared_ptr<TQZDraggerDrawParam> m_drawParam;
    std::shared_ptr<CMeasureNormalParamMge> m_measureParam;
    std::shared_ptr<TSnapEntity> m_candidate;
    std::unique_ptr<CEntCutOffHelper> m_helper;
};
