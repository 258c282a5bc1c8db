// What the tools share that put one finished thing into the drawing at the cursor (tables, pictures):
// the snap context, the settings hub whose view unit follows every zoom, the prompt and the cross
// cursor, the snapped cursor point, one left click that places, and the teardown. Esc or the right
// button end the tool without placing anything.
#pragma once

#include <memory>
#include <string>

#include "view/tools/QZDraggerBase.h"

class CMeasureNormalParamMge;

class CPlaceAtCursorTool : public CQZDraggerBase {
public:
    ~CPlaceAtCursorTool() override;

    int IsFinished() override { return m_placed; }
    // The framework's cursor-only cancel: the cross comes back and the key counts as handled.
    void Cancel(int& handled) override;
    void OnMeasureParamChanged(int kind);
    const std::wstring& GetPrompt() const { return m_prompt; }

protected:
    // The start steps in their order: the record, the snap context, the hub's subscription, the prompt
    // and the cross cursor.
    void BeginPlacing(int toolId, std::shared_ptr<TQZDraggerDrawParam> param,
                      std::shared_ptr<CMeasureNormalParamMge> hub, const std::wstring& prompt);
    // The view unit changed (a zoom or a layout switch): answers whether the preview changed size, which
    // then brings the redraw.
    virtual bool OnViewUnitChanged(double unit) = 0;
    double ViewUnit() const;
    OdGePoint3d SnapPoint() const;

    std::shared_ptr<TQZDraggerDrawParam> m_drawParam;
    std::shared_ptr<CMeasureNormalParamMge> m_hub;
    int m_placed = 0;
    std::wstring m_prompt;

private:
    bool m_snapPushed = false;
};
