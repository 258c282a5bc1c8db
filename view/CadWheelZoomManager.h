// Mouse-wheel zooming, deferred and merged so that a fast wheel never queues more full redraws than
// the view can render: steps are applied from UI timers, up to three at a time when they pile up,
// in the kit's interactivity mode, with a full-quality redraw 50 ms after the last one.
#pragma once

#include <deque>
#include <memory>

#include "platform/core/WinTypes.h"

class CCadEditor;
class ICadViewWndBase;
class CViewInteractivityMode;

struct TZoomData {
    POINT point{};
    double factor = 1.0;
};

class CCadWheelZoomManager {
public:
    CCadWheelZoomManager(CCadEditor* editor, ICadViewWndBase* view);
    ~CCadWheelZoomManager();
    CCadWheelZoomManager(const CCadWheelZoomManager&) = delete;
    CCadWheelZoomManager& operator=(const CCadWheelZoomManager&) = delete;

    void AddStep(POINT point, double factor);
    // Applies every queued step as one zoom at the newest point and ends the burst.
    void Flush();
    void ProcessStep();
    void EndZoom();

    // Test hook: queues a step as a wheel message does while the step timer is pending.
    void QueueStepForTest(POINT point, double factor);

    size_t QueuedSteps() const { return m_queue.size(); }
    bool IsInteractive() const { return m_interactivity != nullptr; }

private:
    void Redraw();
    void StartInteractivity();
    void StopStepTimer();
    void StopEndTimer();

    CCadEditor* m_editor;
    ICadViewWndBase* m_view;
    std::shared_ptr<CViewInteractivityMode> m_interactivity;
    std::deque<std::shared_ptr<TZoomData>> m_queue;
    UINT_PTR m_stepTimer = 0;
    UINT_PTR m_endTimer = 0;
};
