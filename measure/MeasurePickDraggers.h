// The measures that start with a click on something of the drawing: a circle, a filled hatch, an arc, a
// point's coordinates, the automatic measure of whatever curve is clicked, and the deletion of one
// measure object. Each stays active after its result, for the next click; Esc or a right click drops
// the measurement in progress.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "kit/db/DbArcDimension.h"
#include "measure/DimensionDraggerBase.h"
#include "measure/MeasureFigure.h"

class CMeasurePickDragger : public CDimensionDraggerBase {
public:
    ~CMeasurePickDragger() override;

    bool StartFromEditor(const TQZDraggerStartArgs& args) override;
    void OnMouseMove(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void OnLButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void OnRButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void OnKeyDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void Cancel(int& handled) override;

    // The id of the last object made (null before the first).
    OdDbObjectId GetLastCommitted() const { return m_lastCommitted; }

    // The entity of the current space nearest the point within tolerance that passes the filter: curves
    // by their distance, hatches when the point lies inside one of their loops.
    static OdDbEntityPtr EntityAt(OdDbDatabase* db, const OdGePoint3d& point, double tolerance,
                                  const std::function<bool(const OdDbEntity*)>& filter);

protected:
    virtual int ToolId() const = 0;
    virtual const wchar_t* PickLabel() const = 0;
    virtual std::wstring PickPrompt() const = 0;
    // The click that starts a measurement (the tool restarts its first input itself when it is done).
    virtual void OnPick(const OdGePoint3d& point) = 0;
    // A cursor move once a measurement is in progress; false when there is none.
    virtual bool OnTrack(const OdGePoint3d& cursor) {
        (void)cursor;
        return false;
    }
    // The next click of a measurement in progress; false when there is none.
    virtual bool OnPlace(const OdGePoint3d& cursor) {
        (void)cursor;
        return false;
    }
    // Drops what is in progress.
    virtual void DropMeasurement() {}

    // How far from a curve a click still picks it, in drawing units.
    double PickTolerance() const;
    OdDbDatabase* Database() const { return m_drawParam ? m_drawParam->database.get() : nullptr; }
    void Restart();
    // Commits the block and remembers it; false after a kit error.
    bool CommitBlock(const wchar_t* className, const CCustomEntityTypeBase& record,
                     const std::vector<OdDbEntityPtr>& parts);

    OdDbObjectId m_lastCommitted;
};

// The circle measure (tool 106): a click on a circle gives its radius, circumference and area.
class CMeasureCircleDragger : public CMeasurePickDragger {
public:
    ODRX_DECLARE_MEMBERS(CMeasureCircleDragger);
    ~CMeasureCircleDragger() override;

protected:
    int ToolId() const override { return 106; }
    const wchar_t* PickLabel() const override { return L"选择圆:"; }
    std::wstring PickPrompt() const override { return L"测量圆：点击左键选择圆，Esc退出"; }
    void OnPick(const OdGePoint3d& point) override;
};

// The hatch measure (tool 107): a click inside a hatch gives its area and the length of its loops.
class CMeasureHatchDragger : public CMeasurePickDragger {
public:
    ODRX_DECLARE_MEMBERS(CMeasureHatchDragger);
    ~CMeasureHatchDragger() override;

protected:
    int ToolId() const override { return 107; }
    const wchar_t* PickLabel() const override { return L"选择填充:"; }
    std::wstring PickPrompt() const override { return L"测量填充面积：点击左键选择填充，Esc退出"; }
    void OnPick(const OdGePoint3d& point) override;
};

// The coordinate measure (tool 108): the point, then where its label goes.
class CMeasureCoordinateDragger : public CMeasurePickDragger {
public:
    ODRX_DECLARE_MEMBERS(CMeasureCoordinateDragger);
    ~CMeasureCoordinateDragger() override;

protected:
    int ToolId() const override { return 108; }
    const wchar_t* PickLabel() const override { return L"指定点:"; }
    std::wstring PickPrompt() const override { return L"测量坐标：点击左键指定点，Esc退出"; }
    void OnPick(const OdGePoint3d& point) override;
    bool OnTrack(const OdGePoint3d& cursor) override;
    bool OnPlace(const OdGePoint3d& cursor) override;
    void DropMeasurement() override;

private:
    std::vector<OdDbEntityPtr> Parts() const;

    bool m_picked = false;
    OdGePoint3d m_point;
    OdGePoint3d m_label;
    std::shared_ptr<CMeasureFigure> m_preview;
};

// The arc length measure (tool 104): a click on an arc, then where the dimension's arc goes; an arc
// length dimension on the measure layer.
class CMeasureArcLengthDragger : public CMeasurePickDragger {
public:
    ODRX_DECLARE_MEMBERS(CMeasureArcLengthDragger);
    ~CMeasureArcLengthDragger() override;

    CDimensionEntityHelper* GetPreview() const { return m_preview.get(); }

protected:
    int ToolId() const override { return 104; }
    const wchar_t* PickLabel() const override { return L"选择圆弧:"; }
    std::wstring PickPrompt() const override { return L"测量弧长：点击左键选择圆弧，Esc退出"; }
    void OnPick(const OdGePoint3d& point) override;
    bool OnTrack(const OdGePoint3d& cursor) override;
    bool OnPlace(const OdGePoint3d& cursor) override;
    void DropMeasurement() override;
    void OnSettingChanged(int id) override;

private:
    std::shared_ptr<CDimensionEntityHelper> m_preview;
};

// The automatic measure (tool 111): a click on a curve measures it by its kind: a line's length and an
// arc's length as dimensions beside them, a circle as the circle measure, a closed polyline's area and
// an open polyline's length.
class CAutoMeasureDragger : public CMeasurePickDragger {
public:
    ODRX_DECLARE_MEMBERS(CAutoMeasureDragger);
    ~CAutoMeasureDragger() override;

protected:
    int ToolId() const override { return 111; }
    const wchar_t* PickLabel() const override { return L"选择对象:"; }
    std::wstring PickPrompt() const override {
        return L"智能测量：点击左键选择直线、圆弧、圆或多段线，Esc退出";
    }
    void OnPick(const OdGePoint3d& point) override;

private:
    bool CommitDimension(OdDbDimension* dimension);
};

// The delete-measure tool (tool 112): a click on a measure object erases it as one recorded change.
class CDeleteMeasureDragger : public CMeasurePickDragger {
public:
    ODRX_DECLARE_MEMBERS(CDeleteMeasureDragger);

    void Start(std::shared_ptr<TQZDraggerDrawParam> param);
    // The measure object of the current space under the point (the smallest whose extents hold it).
    static OdDbObjectId MeasureObjectAt(OdDbDatabase* db, const OdGePoint3d& point, double tolerance);

protected:
    int ToolId() const override { return 112; }
    const wchar_t* PickLabel() const override { return L"选择标记:"; }
    std::wstring PickPrompt() const override { return L"删除标记：点击左键选择要删除的测量标记，Esc退出"; }
    void OnPick(const OdGePoint3d& point) override;
};

// The parts and result text of the circle measure of a circle.
std::vector<OdDbEntityPtr> CircleMeasureParts(OdDbDatabase* db, const CMeasureNormalParamMge* hub,
                                              const OdGePoint3d& centre, double radius, std::wstring& result);
