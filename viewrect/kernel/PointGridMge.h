#pragma once
// A uniform grid over one block occurrence's chains: each chain is filed in the cells of its two end
// points, so that line merging finds the chains ending near a point in its cell alone.
#include <memory>
#include <vector>

#include "viewrect/kernel/ViewRectRecords.h"

struct TYGridData {
    std::vector<TPolylineInfoPtr> polylines;
};
struct TXGridData {
    std::vector<std::shared_ptr<TYGridData>> rows;
};

class CPointGridMge {
public:
    CPointGridMge(const OdGePoint3d& minPoint, const OdGePoint3d& maxPoint, unsigned gridCount);

    void AddPolyline(const TPolylineInfoPtr& polyline);
    const std::vector<TPolylineInfoPtr>& GetCellPolylines(const OdGePoint3d& point) const;
    unsigned GridCount() const { return m_gridCount; }

private:
    unsigned Column(double x) const;
    unsigned Row(double y) const;

    OdGePoint3d m_minPoint;
    OdGePoint3d m_maxPoint;
    double m_cellWidth;
    double m_cellHeight;
    unsigned m_gridCount;
    std::vector<std::shared_ptr<TXGridData>> m_columns;
    std::vector<TPolylineInfoPtr> m_emptyCell;
};

// The grid of a block occurrence: about 50 chains per column and row, 1 to 500 cells per axis; the
// chains are numbered in list order as they are filed.
std::shared_ptr<CPointGridMge> CreatePointGrid(const TPolylineInfoForBTR& btr);
