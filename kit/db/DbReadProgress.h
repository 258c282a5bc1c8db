#pragma once
// Progress of a drawing read told to the database's host services, when it has any: one phase
// ("Loading handles", "Loading from") with its number of steps, stepped as the work goes on, stopped
// when the phase ends. Without host services it does nothing.
#include <cstddef>

#include "kit/db/DbDatabase.h"
#include "kit/db/DbHostAppServices.h"

class OdDbReadProgress {
public:
    OdDbReadProgress(OdDbDatabase* db, const OdString& phase, std::size_t steps);
    ~OdDbReadProgress();
    OdDbReadProgress(const OdDbReadProgress&) = delete;
    OdDbReadProgress& operator=(const OdDbReadProgress&) = delete;

    void step();

private:
    OdDbHostAppServices* m_services = nullptr;
    OdDbHostAppProgressMeter* m_meter = nullptr;
};
