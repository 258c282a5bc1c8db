/*
 * Drives the host's progress meter over the lifetime of the object; each method checks m_meter,
 * which stays null without live services.
 */
#include "kit/db/DbReadProgress.h"

#include <algorithm>
#include <climits>

OdDbReadProgress::OdDbReadProgress(OdDbDatabase* db, const OdString& phase, std::size_t steps) {
    m_services = db && OdDbHostAppServices::isLive(db->appServices()) ? db->appServices() : nullptr;
    m_meter = m_services ? m_services->newProgressMeter() : nullptr;
    if (m_meter) {
        m_meter->start(phase);
        // The limit is kept between 1 and INT_MAX, so zero steps give 1 and the cast to int cannot
        // overflow.
        m_meter->setLimit(static_cast<int>(std::min<std::size_t>(std::max<std::size_t>(steps, 1), INT_MAX)));
    }
}

OdDbReadProgress::~OdDbReadProgress() {
    if (m_meter) {
        m_meter->stop();
        m_services->releaseProgressMeter(m_meter);
    }
}

void OdDbReadProgress::step() {
    if (m_meter) {
        m_meter->meterProgress();
    }
}
