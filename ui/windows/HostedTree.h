// What a native window that hosts a frame tree does with the tree, the same for the host window and the
// child host window: where a frame is on the screen, which frame is under a point, which sizing edge
// the mouse is on, laying out from a changed frame, fitting the root to the client area and painting
// through a memory bitmap.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/win/WinUser.h"
#include "ui/core/XFrame.h"

// The frame's rectangle in screen coordinates.
RECT FrameScreenRect(CXFrame* frame);

// The deepest visible frame of the tree under the screen point, the last child first, passing over
// frames that are transparent to hit tests (a reference added). E_FAIL when the point is outside the
// visible root.
HRESULT HitTestFrameTree(CXFrame* root, POINT screenPoint, CXFrame** out);

// The sizing edge or corner (HTLEFT ... HTBOTTOMRIGHT) of the window rectangle that the point is
// within the border widths of, corners first; a zero width has no edge. 0 for none.
LRESULT HitTestSizingBorder(const RECT& windowRect, POINT screenPoint, const RECT& borders);

// The non-client code of a hosting window at a screen point: the sizing edge within the border widths
// first, then the code of the host's frame under the point (handled); HTCLIENT, not handled, elsewhere.
LRESULT HitTestHostNonClient(IXWindowBase& host, const RECT& windowRect, POINT screenPoint,
                             const RECT& borders, BOOL& handled);

// Lays out after the frame's size changed: from the nearest ancestor that is not sensitive to its
// children's size, repainting the sensitive ancestors on the way.
void RelayoutFromFrame(CXFrame* frame);

// Lays out the queued frames that still wait for it, each through RelayoutFromFrame; frames queued
// meanwhile wait for the next flush. `flushing` holds for the length of it (E_FAIL when it already
// does) and is cleared after, unless the window went meanwhile (*alive false).
HRESULT FlushLayoutQueue(std::vector<XPtr<CXFrame>>& queue, bool& flushing, std::shared_ptr<bool> alive);

// Gives the root the window's client rectangle (in *client) when it has another, lays it out and marks
// the whole window for repaint; true when it changed.
bool FitRootToClient(HWND hwnd, CXFrame* root, RECT* client);

// The largest a maximized window of the tree gets: the work area of its monitor.
void LimitMaximizedToWorkArea(HWND hwnd, MINMAXINFO* info);

// Delivers an XM_ELEMENTMESSAGE (its PostedElementMessage in wParam) to its target and frees the
// record when it asks to be; the target's answer, 0 without one.
LRESULT DeliverPostedElementMessage(WPARAM wParam, LPARAM lParam, BOOL* handled);

// The notifications a hosting window sends back to the child control they came from.
bool IsReflectedNotification(UINT msg);

// A press of any mouse button, in a client area or on a window frame: what closes a popup when it
// lands outside.
bool IsMousePress(UINT msg);

// Paints the part `area` of a client area `width` x `height` into a memory bitmap of that part and
// copies it to dc in one go, so the window never shows a half-painted tree; paint draws in client
// coordinates. Nothing is painted when the memory cannot be had. Only the part: a repaint of one
// button of a full-screen window would otherwise make, clear and copy a whole screen of pixels.
void PaintDoubleBuffered(HDC dc, int width, int height, const RECT& area, const std::function<void(HDC)>& paint);
