// The measures of a path the user picks point by point: the area and perimeter of a region and the
// continuous length of a polyline. The region is picked as a polygon of points, as a polygon whose edges
// may be arcs ("A" makes the next edges arcs that go on tangent to the last edge, "L" straight again) or
// as a rectangle of two corners, by the stored mode of the tool. Enter or a right click finishes (a right
// click with too few points starts over), Esc drops the path; the result is a block reference of the
// outline, fill and result texts carrying the measure record.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "edit/input/InputHelpers.h"
#include "measure/DimensionDraggerBase.h"
#include "measure/MeasureFigure.h"

class CCustomEntityTypeBase;

class CMeasurePathDragger : public CDimensionDraggerBase {
public:
    enum PickerMode { kPickPolygon = 0, kPickArcPolygon = 1, kPickRectangle = 2 };

    CMeasurePathDragger() = default;
    ~CMeasurePathDragger() override;

    bool StartFromEditor(const TQZDraggerStartArgs& args) override;
    void Start(std::shared_ptr<TQZDraggerDrawParam> param, std::shared_ptr<CMeasureNormalParamMge> hub);

    void OnMouseMove(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void OnLButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void OnRButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void OnKeyDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    int IsBusy() override { return m_points.empty() ? 0 : 1; }
    void Cancel(int& handled) override;

    int GetPickerMode() const { return m_mode; }
    bool IsArcNext() const { return m_arcNext; }
    const std::vector<OdGePoint3d>& GetPoints() const { return m_points; }
    CMeasureFigure* GetPreview() const { return m_preview.get(); }
    OdDbObjectId GetLastCommitted() const { return m_lastCommitted; }
    const std::wstring& GetLastResultText() const { return m_lastResult; }

protected:
    struct TPathKind {
        int toolId;
        const wchar_t* className;
        const wchar_t* title;  // what the prompts name
        bool closed;
        int modeChangeId;  // the hub id that announces a new picker mode (0: the mode never changes)
    };
    virtual const TPathKind& Kind() const = 0;
    // The stored picker mode; any value other than 1 and 2 is the polygon of points.
    virtual int StoredMode() const { return kPickPolygon; }
    // The parts of the measure object for the path, and the result text of the measurement.
    virtual std::vector<OdDbEntityPtr> ResultParts(const TMeasurePath& path, std::wstring& result) const = 0;
    virtual std::unique_ptr<CCustomEntityTypeBase> Record(const TMeasurePath& path) const = 0;

    void OnSettingChanged(int id) override;
    CInputHelperBase* CurrentInput() const override;

    double TextHeight() const { return ResultTextHeight(m_hub.get()); }
    TMeasureUnits Units() const { return TMeasureUnits::FromSettings(m_hub.get()); }
    OdDbDatabase* Database() const { return m_drawParam ? m_drawParam->database.get() : nullptr; }

private:
    // The picked path, followed by the cursor when withCursor.
    TMeasurePath PathSoFar(bool withCursor) const;
    size_t MinimumPoints() const { return Kind().closed ? 3 : 2; }
    // The bulge of an edge from the last point to p: tangent to the last edge in arc mode, else 0.
    double NextBulge(const OdGePoint3d& p) const;
    void AddPoint(const OdGePoint3d& p);
    void NextInput();
    void ShowPreview();
    void Finish();
    void Drop();
    void StartPrompt();

    int m_mode = kPickPolygon;
    bool m_arcNext = false;
    std::vector<OdGePoint3d> m_points;
    std::vector<double> m_bulges;
    OdGePoint3d m_cursor;
    bool m_hasCursor = false;
    std::shared_ptr<CEndPointHelper> m_endInput;
    std::shared_ptr<CRectSizeHelper> m_rectInput;
    std::shared_ptr<CMeasureFigure> m_preview;
    OdDbObjectId m_lastCommitted;
    std::wstring m_lastResult;
};

// The area of a region (tool 109), with its perimeter.
class CMeasureAreaDragger : public CMeasurePathDragger {
public:
    ODRX_DECLARE_MEMBERS(CMeasureAreaDragger);
    ~CMeasureAreaDragger() override;

protected:
    const TPathKind& Kind() const override;
    int StoredMode() const override;
    std::vector<OdDbEntityPtr> ResultParts(const TMeasurePath& path, std::wstring& result) const override;
    std::unique_ptr<CCustomEntityTypeBase> Record(const TMeasurePath& path) const override;
};

// The perimeter of a region (tool 110); each edge's length too when the settings ask for it.
class CMeasurePerimeterDragger : public CMeasurePathDragger {
public:
    ODRX_DECLARE_MEMBERS(CMeasurePerimeterDragger);
    ~CMeasurePerimeterDragger() override;

protected:
    const TPathKind& Kind() const override;
    int StoredMode() const override;
    std::vector<OdDbEntityPtr> ResultParts(const TMeasurePath& path, std::wstring& result) const override;
    std::unique_ptr<CCustomEntityTypeBase> Record(const TMeasurePath& path) const override;
};

// The continuous length along picked points (tool 113); each segment's length too when the settings
// ask for it.
class CMeasurePolylineDragger : public CMeasurePathDragger {
public:
    ODRX_DECLARE_MEMBERS(CMeasurePolylineDragger);
    ~CMeasurePolylineDragger() override;

protected:
    const TPathKind& Kind() const override;
    std::vector<OdDbEntityPtr> ResultParts(const TMeasurePath& path, std::wstring& result) const override;
    std::unique_ptr<CCustomEntityTypeBase> Record(const TMeasurePath& path) const override;
};

// The parts and result text of an area measure and of a continuous length measure over a path (the
// automatic measure makes them from an entity's own path).
std::vector<OdDbEntityPtr> AreaMeasureParts(OdDbDatabase* db, const CMeasureNormalParamMge* hub,
                                            const TMeasurePath& path, std::wstring& result);
std::vector<OdDbEntityPtr> PolylineMeasureParts(OdDbDatabase* db, const CMeasureNormalParamMge* hub,
                                                const TMeasurePath& path, std::wstring& result);
