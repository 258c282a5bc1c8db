#pragma once
// The records of drawing-frame recognition: the public frame record, the kernel's own frame record, the
// survey's extents and chains, the rectangles under assembly and the work items of the workers.
#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kit/db/DbObjectId.h"
#include "kit/ge/GeExtents3d.h"
#include "kit/ge/GeLineSeg3d.h"
#include "kit/ge/GeMatrix3d.h"
#include "kit/ge/GePoint2d.h"
#include "kit/gs/GsDefs.h"

// One recognised frame as callers see it: corners in world coordinates.
struct TDViewRectInfo {
    std::wstring id;
    OdGePoint2d minPoint;
    OdGePoint2d maxPoint;
};

// One frame as the kernel keeps it: corners in view coordinates, the block occurrence and the chains
// (layer and entity of each) it was made of.
struct TDViewRectInfoEx {
    std::wstring id;
    OdGePoint2d minPoint;
    OdGePoint2d maxPoint;
    std::wstring btrKey;
    std::vector<OdDbObjectId> layerIds;
    std::vector<OdDbObjectId> entityIds;
};
using TDViewRectInfoExPtr = std::shared_ptr<TDViewRectInfoEx>;
using TDViewRectList = std::vector<TDViewRectInfoExPtr>;

// The extents of one surveyed entity in view coordinates.
struct TEntityExtents {
    OdDbObjectId entityId;
    int isText = 0;
    OdGeExtents3d extents{OdGePoint3d(1e20, 1e20, 1e20), OdGePoint3d(-1e20, -1e20, -1e20)};
};
using TEntityExtentsPtr = std::shared_ptr<TEntityExtents>;

struct TEntityExtentsForLayer {
    OdDbObjectId layerId;
    std::vector<TEntityExtentsPtr> entities;
};

struct TEntityExtentsForBTR {
    std::wstring btrKey;
    std::shared_ptr<OdGeExtents3d> extents;  // a block occurrence's overall extents (null for the layout)
    std::map<OdDbObjectId, std::shared_ptr<TEntityExtentsForLayer>> layers;
};
using TEntityExtentsForBTRPtr = std::shared_ptr<TEntityExtentsForBTR>;
// Block path keys compare as the UTF-16 code units they are written in; ours hold digits and "->" only.
using TBtrExtentsMap = std::map<std::wstring, TEntityExtentsForBTRPtr>;

// One chain: the axis-aligned segments of one line or polyline.
struct TPolylineInfo {
    OdDbObjectId entityId;
    OdDbObjectId layerId;
    std::vector<OdGeLineSeg3d> segments;
    OdGePoint3d startPoint;
    OdGePoint3d endPoint;
    int index = 0;
};
using TPolylineInfoPtr = std::shared_ptr<TPolylineInfo>;

struct TPolylineInfoForBTR {
    std::wstring btrKey;
    OdGeExtents3d extents{OdGePoint3d(1e20, 1e20, 1e20), OdGePoint3d(-1e20, -1e20, -1e20)};
    std::vector<TPolylineInfoPtr> polylines;
};
using TPolylineInfoForBTRPtr = std::shared_ptr<TPolylineInfoForBTR>;

// The result of the one global survey.
struct TDGlobalViewRect {
    std::shared_ptr<OdGeMatrix3d> worldToView;
    std::shared_ptr<OdGeMatrix3d> viewToWorld;
    TBtrExtentsMap btrExtents;
    TDViewRectList viewRects;
};

// A rectangle being assembled from chains.
struct TViewRectEdge {
    std::shared_ptr<OdGeLineSeg3d> top, right, bottom, left;
    double height = 0;
    double width = 0;
    OdGePoint3d chainStart;
    OdGePoint3d chainEnd;
    int cornerFlag = 0;
};
using TViewRectEdgePtr = std::shared_ptr<TViewRectEdge>;

// The work item of one line-merge worker.
struct TMergeVRThreadData {
    const std::atomic<int>* cancel = nullptr;
    std::vector<TPolylineInfoForBTRPtr> btrPolylines;
    TDViewRectList viewRects;
};

// Every surveyed entity's box (x0, x1, y0, y1) by rising x0: a frame's content is found among the boxes
// that start within its width, not by a walk over the whole drawing.
using TContentIndex = std::vector<std::array<double, 4>>;

// The work item of one validity worker.
struct TCheckVRValidThreadData {
    const TBtrExtentsMap* btrExtents = nullptr;
    const TContentIndex* content = nullptr;
    TDViewRectList viewRects;
    TDViewRectList validViewRects;
};

enum VRDiscernKernelEvent : int { vrke_remove = 0, vrke_rediscern = 1 };

// OdGsDCRectDouble (kit/gs/GsDefs.h) holds two corner points in world coordinates, in any order.

// Seconds spent in each step of the last recognitions (for the benchmark).
struct TViewRectStepTimes {
    double survey = 0;
    double chains = 0;
    double merge = 0;
    double validation = 0;
};
