// The picture tool: one picture put into the drawing as an OLE frame that embeds it. The picture follows
// the cursor with its lower left corner, 50 screen millimetres on its longer side at the zoom of the
// moment, with a popup in which the position may be typed; one left click places it and the tool ends.
#pragma once

#include <memory>

#include "draw/EntityHelperBase.h"
#include "draw/PlaceAtCursorTool.h"
#include "kit/db/DbOle2Frame.h"
#include "kit/gi/GiRasterImage.h"

class CInsertEntityHelper;

// The OLE frame holding the picture, sized from the picture's pixels and a view unit (drawing units per
// screen millimetre): the longer side is 50 view units, the other in proportion.
class COleFrameEntHelper : public CEntityHelperBase {
public:
    COleFrameEntHelper(std::shared_ptr<TQZDraggerDrawParam> param, OdGiRasterImagePtr picture, double scale);

    void ComputeFrameSize(double scale);
    // Puts the frame's lower left corner on the point, the frame square to the screen.
    void SetPosition(const OdGePoint3d& point);
    double GetWidth() const { return m_width; }
    double GetHeight() const { return m_height; }
    const OdGePoint3d& GetPosition() const { return m_position; }
    OdDbOle2Frame* GetFrame() const { return m_frame.get(); }

protected:
    // A kit error while the frame is made or the picture embedded leaves nothing built.
    std::vector<OdDbEntityPtr> BuildEntities() override;
    void OnCommitted() override { m_frame.release(); }
    void OnEntityReplaced(const OdDbEntityPtr& before, const OdDbEntityPtr& after) override;

private:
    void PlaceCorners();

    std::shared_ptr<TQZDraggerDrawParam> m_param;
    OdGiRasterImagePtr m_picture;
    double m_width = 0;
    double m_height = 0;
    OdGePoint3d m_position;
    OdDbOle2FramePtr m_frame;
};

class CDImageInsert : public CPlaceAtCursorTool {
public:
    ODRX_DECLARE_MEMBERS(CDImageInsert);
    CDImageInsert() = default;
    ~CDImageInsert() override;

    bool StartFromEditor(const TQZDraggerStartArgs& args) override;
    // 1 when the frame could be built and follows the cursor; 0 otherwise (the tool then places nothing).
    int Start(std::shared_ptr<TQZDraggerDrawParam> param, std::shared_ptr<CMeasureNormalParamMge> hub,
              OdGiRasterImagePtr picture);

    void OnMouseMove(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void OnLButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    int IsBusy() override { return m_input ? 1 : 0; }

    COleFrameEntHelper* GetFrame() const { return m_frame.get(); }
    CInsertEntityHelper* GetInput() const { return m_input.get(); }

protected:
    bool OnViewUnitChanged(double unit) override;

private:
    std::shared_ptr<COleFrameEntHelper> m_frame;
    std::shared_ptr<CInsertEntityHelper> m_input;
};

void RegisterImageToolClasses();
