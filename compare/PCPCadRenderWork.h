// The request handlers of the compare renderer, all run on its worker thread with its shared state.
#pragma once

#include "compare/PCPCadRender.h"

namespace pcp {

using State = std::shared_ptr<CPCPCadRender::TRunningData>;
using Call = std::shared_ptr<CPCPCadRender::TAsyncCallData>;

// Loading.
int LoadDrawing(const State& state, int dpi);
// Needs state->hostServices to be set. Success shows only in state->database.
void ReadDrawingFile(const State& state);
// Needs a database that is not null. Throws nothing itself: kit errors go to the log.
void ReplaceTextStyleFonts(OdDbDatabase* db);
// Returns how many block records the walk went through (each at most once).
int ClearMTextFonts(OdDbDatabase* db);
// May be called at any stage of loading, also when no device exists yet.
void UnloadDrawing(const State& state);

// The device and its pictures.
int CreateRenderDevice(const State& state);
void DestroyRenderDevice(const State& state);
void InvalidateView(const State& state, bool wholeModel);
void UpdateDevice(const State& state);
// The navigation handlers pass a null camera through FollowOn to render the view as it stands.
void RenderHandler(std::uint64_t number, std::shared_ptr<TPCPViewCameraParam> camera, std::uint64_t flags,
                   const State& state, const Call& call);
void SetColorHandler(const State& state, std::uint32_t color);
const std::wstring& DeviceModuleName();

// Views and navigation.
OdGsView* GetActiveView(const OdGsLayoutHelper* device);
// Null when there is no device.
OdGsView* GetSnapView(const State& state);
// Null when there is no active view, so test it before use.
std::shared_ptr<TPCPViewCameraParam> GetCameraParam(const State& state);
// Gives -1 when no scale can be worked out, which callers must not take for a real one.
double GetViewPixelsPerUnit(const OdGsView* view);
// Reports the camera and renders unless a later view change superseded the request.
void FollowOn(const State& state, const Call& call, std::uint64_t number, std::uint64_t flags,
              std::shared_ptr<TPCPViewCameraParam> camera);
// The direction points from the target towards the eye, and its length sets their distance. A null
// view is ignored.
void SetViewCamera(OdGsView* view, const OdGePoint3d& target, const double direction[3], const double up[3],
                   double fieldWidth, double fieldHeight, bool perspective);

void RenderCurrentView(const State& state, const Call& call, std::uint64_t number, std::uint64_t flags);
void ZoomAt(const State& state, const Call& call, POINT cursor, double factor, std::uint64_t number,
            std::uint64_t flags);
// A null number means resize only.
void Resize(const State& state, const Call& call, int width, int height,
            std::shared_ptr<std::uint64_t> number, std::uint64_t flags);
void BeginSnap(const State& state);
void UpdateSnap(const State& state, POINT cursor);
// Calls back once in any case, with the origin if snapping is off.
void PickPoint(const State& state, POINT cursor, const CPCPCadRender::PointCallback& callback);
void EndSnap(const State& state);
void BeginPan(const State& state, POINT cursor);
// Has an effect only after a BeginPan that found a view.
void PanTo(const State& state, const Call& call, POINT cursor, std::uint64_t number, std::uint64_t flags);
void RestartPan(const State& state, POINT cursor);
void EndPan(const State& state);
void BeginCorrectBasePoint(const State& state, const CPCPCadRender::ViewCameraCallback& callback);
void SetCorrectBasePoint(const State& state, POINT cursor);
// Needs BeginCorrectBasePoint first, and a shift arises only once SetCorrectBasePoint has given
// the base.
void MoveCorrectBasePoint(const State& state, const Call& call, const OdGePoint3d& point,
                          std::uint64_t number, std::uint64_t flags);
// Puts back the camera saved at the start and drops the shift, unlike EndCorrectBasePoint, which
// keeps it.
void CancelCorrectBasePoint(const State& state, const Call& call, std::uint64_t number, std::uint64_t flags);
void EndCorrectBasePoint(const State& state);
void RestoreBasePoint(const State& state, const CPCPCadRender::ViewCameraCallback& callback);

}  // namespace pcp
