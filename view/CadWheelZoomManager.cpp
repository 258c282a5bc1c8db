/*
 * Turns wheel steps into camera zooms through one queue and two timers. AddStep applies a step at
 * once when no step timer is pending; otherwise the step waits for ProcessStep, which rearms
 * itself until the queue is empty and then starts the 50 ms timer that leads to EndZoom. Flush
 * cuts this short and applies what is left in one go.
 */
#include "view/CadWheelZoomManager.h"

#include "ui/services/UITask.h"
#include "view/CadEditor.h"
#include "view/CadViewWndBase.h"
#include "view/ViewInteractivityMode.h"

CCadWheelZoomManager::CCadWheelZoomManager(CCadEditor* editor, ICadViewWndBase* view)
    : m_editor(editor), m_view(view) {}

// Flush may still zoom and redraw, so the editor and the view must outlive this object. Both
// timers capture this and must be gone before it is.
CCadWheelZoomManager::~CCadWheelZoomManager() {
    Flush();
    StopStepTimer();
    StopEndTimer();
    m_queue.clear();
    m_interactivity.reset();
}

void CCadWheelZoomManager::StopStepTimer() {
    if (m_stepTimer) {
        KillUITimer(m_stepTimer);
        m_stepTimer = 0;
    }
}

void CCadWheelZoomManager::StopEndTimer() {
    if (m_endTimer) {
        KillUITimer(m_endTimer);
        m_endTimer = 0;
    }
}

void CCadWheelZoomManager::Redraw() {
    if (m_view) {
        m_view->InvalidateModel(false);
        m_view->Invalidate(true);
    }
}

void CCadWheelZoomManager::AddStep(POINT point, double factor) {
    auto step = std::make_shared<TZoomData>();
    step->point = point;
    step->factor = factor;
    m_queue.push_back(step);
    StartInteractivity();
    if (!m_stepTimer) {
        ProcessStep();
    }
}

// Made once per burst, for the view active at its first step.
void CCadWheelZoomManager::StartInteractivity() {
    if (!m_interactivity) {
        m_interactivity = std::make_shared<CViewInteractivityMode>(
            OdRxVariantValue(true), OdRxVariantValue(3.0), m_editor->GetActiveView());
    }
}

void CCadWheelZoomManager::QueueStepForTest(POINT point, double factor) {
    auto step = std::make_shared<TZoomData>();
    step->point = point;
    step->factor = factor;
    m_queue.push_back(step);
    StartInteractivity();
}

void CCadWheelZoomManager::ProcessStep() {
    StopStepTimer();
    // A new step restarts the 50 ms wait.
    StopEndTimer();
    const size_t n = m_queue.size();
    if (n == 0) {
        return;
    }
    // Merge when the view falls behind, so it never renders more frames than the wheel asked for.
    const size_t k = n > 6 ? 3 : n >= 4 ? 2 : 1;
    // Factors multiply and the newest point wins. Seven queued steps are applied as 3, 2, 1 and 1,
    // four frames in all.
    double factor = 1.0;
    POINT point{};
    for (size_t i = 0; i < k; ++i) {
        factor *= m_queue.front()->factor;
        point = m_queue.front()->point;
        m_queue.pop_front();
    }
    m_editor->ZoomAt(point, factor);
    Redraw();
    if (!m_queue.empty()) {
        m_stepTimer = SetUITimer(0, [this] { ProcessStep(); });
    } else {
        m_endTimer = SetUITimer(50, [this] { EndZoom(); });
    }
}

void CCadWheelZoomManager::EndZoom() {
    StopEndTimer();
    if (m_interactivity) {
        m_interactivity.reset();
        Redraw();
    }
}

void CCadWheelZoomManager::Flush() {
    if (!m_queue.empty()) {
        StopStepTimer();
        StopEndTimer();
        // Out of interactivity first, so the final picture is drawn in full quality.
        m_interactivity.reset();
        double factor = 1.0;
        for (const auto& step : m_queue) {
            factor *= step->factor;
        }
        // Read before the queue is cleared.
        const POINT point = m_queue.back()->point;
        m_queue.clear();
        m_editor->ZoomAt(point, factor);
        Redraw();
    } else if (m_interactivity) {
        EndZoom();
    }
}
