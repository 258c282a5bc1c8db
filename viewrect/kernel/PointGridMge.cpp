/*
 * Files the chains of one block occurrence under the grid cells of their two end points and hands
 * back the chains of a single cell. CreatePointGrid picks the grid size and feeds AddPolyline,
 * which makes columns and cells on first use. GetCellPolylines goes through the same Column and
 * Row as the filing did, so both agree on the cell, and it makes nothing for an empty one.
 */
#include "viewrect/kernel/PointGridMge.h"

#include <cmath>

CPointGridMge::CPointGridMge(const OdGePoint3d& minPoint, const OdGePoint3d& maxPoint, unsigned gridCount)
    : m_minPoint(minPoint),
      m_maxPoint(maxPoint),
      m_cellWidth((maxPoint.x - minPoint.x) / gridCount),
      m_cellHeight((maxPoint.y - minPoint.y) / gridCount),
      m_gridCount(gridCount),
      m_columns(gridCount) {}

// Points outside the grid fall into its border cells; a cell size of 0 (one cell) puts every point
// into the first.
unsigned CPointGridMge::Column(double x) const {
    // The comparisons are negated so that a NaN also ends in cell 0 and does not reach the cast.
    if (!(x >= m_minPoint.x) || !(m_cellWidth > 0))
        return 0;
    const double c = std::floor((x - m_minPoint.x) / m_cellWidth);
    // Tested as a double before the cast: with 10 cells over 0 to 100, x = 100 gives c = 10 and
    // goes to cell 9.
    return c >= double(m_gridCount - 1) ? m_gridCount - 1 : unsigned(c);
}

unsigned CPointGridMge::Row(double y) const {
    if (!(y >= m_minPoint.y) || !(m_cellHeight > 0))
        return 0;
    const double r = std::floor((y - m_minPoint.y) / m_cellHeight);
    return r >= double(m_gridCount - 1) ? m_gridCount - 1 : unsigned(r);
}

void CPointGridMge::AddPolyline(const TPolylineInfoPtr& polyline) {
    for (const OdGePoint3d& p : {polyline->startPoint, polyline->endPoint}) {
        std::shared_ptr<TXGridData>& column = m_columns[Column(p.x)];
        if (!column) {
            column = std::make_shared<TXGridData>();
            column->rows.resize(m_gridCount);
        }
        std::shared_ptr<TYGridData>& cell = column->rows[Row(p.y)];
        if (!cell)
            cell = std::make_shared<TYGridData>();
        // A chain with both ends in one cell stands in it twice.
        cell->polylines.push_back(polyline);
    }
}

const std::vector<TPolylineInfoPtr>& CPointGridMge::GetCellPolylines(const OdGePoint3d& point) const {
    const std::shared_ptr<TXGridData>& column = m_columns[Column(point.x)];
    if (!column)
        return m_emptyCell;
    const std::shared_ptr<TYGridData>& cell = column->rows[Row(point.y)];
    return cell ? cell->polylines : m_emptyCell;
}

std::shared_ptr<CPointGridMge> CreatePointGrid(const TPolylineInfoForBTR& btr) {
    std::size_t n = btr.polylines.size() / 50;
    // 1200 chains give 24 cells per axis; 30 chains give 0, raised to 1.
    n = n == 0 ? 1 : n > 500 ? 500 : n;
    const OdGePoint3d lo = btr.extents.minPoint(), hi = btr.extents.maxPoint();
    if (!(hi.x - lo.x > 0) || !(hi.y - lo.y > 0))
        n = 1;
    auto grid = std::make_shared<CPointGridMge>(lo, hi, unsigned(n));
    for (std::size_t i = 0; i < btr.polylines.size(); ++i) {
        btr.polylines[i]->index = int(i);
        grid->AddPolyline(btr.polylines[i]);
    }
    return grid;
}
