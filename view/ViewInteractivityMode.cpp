/*
 * Switches a view into interactivity mode on construction and undoes it on destruction; a mode
 * that was already running is ended first, its rate kept in m_savedFrameRate, and started again at
 * the end.
 */
#include "view/ViewInteractivityMode.h"

CViewInteractivityMode::CViewInteractivityMode(OdRxVariantValue enable, OdRxVariantValue frameRate,
                                               OdGsView* view)
    : m_view(view) {
    if (view && !enable.isNull()) {
        m_active = enable->getBool();
    }
    if (m_active && !frameRate.isNull()) {
        m_wasInteractive = view->isInInteractivity();
        // The old rate is read before its mode ends.
        if (m_wasInteractive) {
            m_savedFrameRate = view->interactivityFrameRate();
            view->endInteractivity();
        }
        view->beginInteractivity(frameRate->getDouble());
    }
}

CViewInteractivityMode::~CViewInteractivityMode() {
    if (!m_active || !m_view) {
        return;
    }
    m_view->endInteractivity();
    if (m_wasInteractive) {
        m_view->beginInteractivity(m_savedFrameRate);
    }
}
