// The measures taken from picked points: the points one after the other (the band follows the cursor
// from the last one), then where the dimension goes; the result is a dimension on the current measure
// layer. The length and angle measures differ only in their points, prompts and dimension.
#pragma once

#include <string>
#include <vector>

#include "edit/input/InputHelpers.h"
#include "measure/DimensionDraggerBase.h"

class CMeasurePointsDragger : public CDimensionDraggerBase {
public:
    CMeasurePointsDragger() = default;
    ~CMeasurePointsDragger() override;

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
    const std::vector<OdGePoint3d>& GetPoints() const { return m_points; }
    // The id of the last committed dimension (null before the first).
    OdDbObjectId GetLastCommitted() const { return m_lastCommitted; }

protected:
    struct TSteps {
        int toolId;
        // The first prompt and label, then one prompt and band label per further point, then the
        // placing prompt.
        std::wstring firstPrompt;
        std::wstring firstLabel;
        std::vector<std::wstring> pointPrompts;
        std::vector<std::wstring> pointLabels;
        std::wstring placePrompt;
        // Whether every further point is taken from the first (an angle's arms from its vertex) rather
        // than from the point before it.
        bool fromFirstPoint;
    };
    virtual const TSteps& Steps() const = 0;
    // The dimension over the picked points (null when they measure nothing).
    virtual OdDbDimensionPtr MakeDimension(const std::vector<OdGePoint3d>& points) const = 0;
    // Moves the dimension line or arc to follow the cursor.
    virtual void Place(OdDbDimension* dimension, const std::vector<OdGePoint3d>& points,
                       const OdGePoint3d& cursor) const = 0;

    void OnSettingChanged(int id) override;
    CInputHelperBase* CurrentInput() const override;

private:
    void NextPointInput();
    void MovePreview(const OdGePoint3d& cursor);
    void Drop();
    void Commit();

    std::shared_ptr<CEndPointHelper> m_endInput;
    std::shared_ptr<CDimensionEntityHelper> m_preview;
    std::vector<OdGePoint3d> m_points;
    OdDbObjectId m_lastCommitted;
};
