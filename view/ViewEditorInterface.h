// What the drawing view needs of its editor: the mouse and key routes of the view's window, the
// active tool's cursor, id and pending work, cancelling, the wheel zoom's flush, the background grid
// and the tools the view starts itself. The editor implements it beside the device's interface; the
// view reaches it through the editor the render device made.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "kithost/CadViewDeviceHost.h"
#include "platform/core/WinTypes.h"
#include "view/CadViewWndBase.h"

class CQZBackgroundGrip;
class OdGsView;

class ICadViewEditor : public ICadEditorBase {
public:
    // Mouse routes; each answers whether the tool handled it (the view then redraws).
    virtual bool OnMouseMove(UINT flags, POINT point) = 0;
    virtual bool OnLButtonDown(UINT flags, POINT point) = 0;
    virtual bool OnLButtonUp(UINT flags, POINT point) = 0;
    virtual bool OnLButtonDblClk(UINT flags, POINT point) = 0;
    // The active tool's right button, cancelling the tool when it did not use it; false when there
    // was nothing to use it on (the view opens its context menu then).
    virtual bool OnRButtonDown(UINT flags, POINT point) = 0;
    virtual bool OnMButtonDown(UINT flags, POINT point) = 0;
    virtual bool OnMButtonUp(UINT flags, POINT point) = 0;
    virtual void OnMouseWheel(WPARAM wParam, LPARAM lParam) = 0;
    virtual bool OnMouseLeave() = 0;
    virtual void ZoomExtents() = 0;
    // Flushes the wheel zoom, stops the deferred move and gives the key to the active tool.
    virtual bool OnKeyDown(UINT msg, WPARAM key, LPARAM data) = 0;
    virtual void FlushWheelZoom() = 0;
    virtual void KillDeferredMoveTimer() = 0;
    virtual void CancelTool() = 0;
    // The active tool's cursor, null when it sets none.
    virtual HCURSOR GetToolCursor() = 0;
    // The active tool's id, 0 without one.
    virtual int GetActiveToolId() = 0;
    // The serial number of the active region pick, 0 when the active tool is none.
    virtual std::uint64_t GetActiveSelectWindowRectSerial() = 0;
    // The active tool holds an operation not committed yet (pasting, inserting, a grip edit).
    virtual bool HasPendingOperation() = 0;
    virtual OdGsView* GetActiveView() = 0;
    virtual OdGsView* GetHelperView() = 0;
    virtual CQZBackgroundGrip* GetBackgroundGrid() = 0;
    virtual std::uint64_t StartSelectWindowRect(SelectWindowRectCallback callback) = 0;
    virtual void StartSelectShape(std::function<void()> onPicked) = 0;
    // The selection the last select-shape pick handed over (a CDSelectedEntities), once; null without.
    virtual std::shared_ptr<void> TakePickedShape() { return nullptr; }
    virtual void StartAttachXRef(std::shared_ptr<TQZAddCadXRefParam> record,
                                 std::function<void()> followUp) = 0;
};
