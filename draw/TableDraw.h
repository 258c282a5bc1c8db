// The table tool: tables of the program's table model put into the drawing as a frame, grid lines that
// leave out the inner borders of merged cells, and one MText per valued cell. The tables stand side by
// side at the cursor, follow it and go into the drawing with one click; the tool then ends.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "draw/EntityHelperBase.h"
#include "draw/PlaceAtCursorTool.h"
#include "output/TableModel.h"

// The MText contents of a cell's display text: codes the format would read are escaped, line breaks
// become paragraph breaks.
std::wstring TableCellContents(const std::wstring& text);
// The text style font of a cell format: read within its field only, blanks trimmed, 宋体 when empty.
std::wstring TableCellFontName(const EL2_excel_cell_format& format);

class CQZTableEntityHelper : public CEntityHelperBase {
public:
    struct TLineSeg {
        double startX, startY, endX, endY;
    };

    CQZTableEntityHelper(OdDbDatabasePtr database, OdGsViewPtr view, OdGsModelPtr model,
                         IQZSnapManagerPtr snapManager, std::shared_ptr<TQZTable> table);

    // Moves the table so that its lower left corner lies on the point.
    void SetPosition(const OdGePoint3d& point);
    // Scales the table about its base point so that it is factor times its millimetre layout.
    void SetScale(double factor);
    // Moves every entity by the vector without moving the base point.
    void MoveEntities(const OdGeVector3d& offset);

    // The layout in table millimetres: column widths, row heights and their totals.
    double GetWidthMm() const;
    double GetHeightMm() const;
    const OdGePoint3d& GetBasePoint() const { return m_basePoint; }
    double GetScale() const { return m_scale; }

protected:
    std::vector<OdDbEntityPtr> BuildEntities() override;

private:
    void Layout();
    // One entry per cell: 1 alone, +n the first cell of region n, -n another cell of it.
    std::vector<std::vector<int>> BuildMergeGrid() const;
    static bool SameRegion(const std::vector<std::vector<int>>& grid, size_t r1, size_t c1, size_t r2,
                           size_t c2);
    OdDbEntityPtr MakeGridLine(double x1, double y1, double x2, double y2) const;
    OdDbEntityPtr MakeCellText(const std::wstring& text, const std::shared_ptr<EL2_excel_cell_format>& format,
                               double left, double right, double top, double bottom) const;

    std::shared_ptr<TQZTable> m_table;
    OdGePoint3d m_basePoint;
    double m_scale = 1.0;
    std::vector<double> m_widths;
    std::vector<double> m_heights;
    OdGeVector3d m_normal;
    OdDbObjectId m_layer;
};

class CDTableDraw : public CPlaceAtCursorTool {
public:
    ODRX_DECLARE_MEMBERS(CDTableDraw);
    CDTableDraw() = default;
    ~CDTableDraw() override;

    bool StartFromEditor(const TQZDraggerStartArgs& args) override;
    // keepSize nonzero: one table millimetre is one drawing unit; zero: one screen millimetre.
    void Start(std::shared_ptr<TQZDraggerDrawParam> param, std::shared_ptr<CMeasureNormalParamMge> hub,
               const std::vector<std::shared_ptr<TQZTable>>& tables, int keepSize,
               std::function<void()> onDone);

    void OnMouseMove(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;
    void OnLButtonDown(UINT msg, WPARAM wParam, LPARAM lParam, int& handled) override;

    const std::vector<std::shared_ptr<CQZTableEntityHelper>>& GetTables() const { return m_tables; }

protected:
    bool OnViewUnitChanged(double unit) override;

private:
    int m_keepSize = 0;
    std::function<void()> m_onDone;
    std::vector<std::shared_ptr<CQZTableEntityHelper>> m_tables;
};

void RegisterTableToolClasses();
