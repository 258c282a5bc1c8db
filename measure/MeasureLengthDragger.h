// The length measure: two snapped points, then where the dimension line goes; the result is an aligned
// dimension on the current measure layer.
#pragma once

#include "edit/input/InputHelpers.h"
#include "kit/db/DbAlignedDimension.h"
#include "measure/DimensionDraggerBase.h"

class CMeasureLengthDragger : public CDimensionDraggerBase {
public:
    ODRX_DECLARE_MEMBERS(CMeasureLengthDragger);
    CMeasureLengthDragger() = default;
    ~CMeasureLengthDragger() override;

    bool StartFromEditor(const TQZDraggerStartArgs& args) override;
    void Start(std::shared_ptr<TQZDraggerDrawParam> param, std::shared_ptr<CMeasureNormalParamMge> hub);

    void OnMouseMove(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void OnLButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void OnRButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void OnKeyDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    int IsBusy() override { return m_endInput || m_preview ? 1 : 0; }
    void Cancel(int& handled) override;

    CDimensionEntityHelper* GetPreview() const { return m_preview.get(); }
    CEndPointHelper* GetEndInput() const { return m_endInput.get(); }
    // The id of the last committed dimension (null before the first).
    OdDbObjectId GetLastCommitted() const { return m_lastCommitted; }

protected:
    void OnSettingChanged(int id) override;
    CInputHelperBase* CurrentInput() const override;

private:
    // Where the dimension line passes: the cursor's offset from the measured segment.
    void PlaceDimensionLine(const OdGePoint3d& cursor);
    void Drop();
    void Commit();

    std::shared_ptr<CEndPointHelper> m_endInput;
    std::shared_ptr<CDimensionEntityHelper> m_preview;
    OdGePoint3d m_first;
    OdGePoint3d m_second;
    bool m_placing = false;
    OdDbObjectId m_lastCommitted;
};
