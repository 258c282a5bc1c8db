// The render device's logger: the kit device's messages, warnings and errors go to the debug log.
#pragma once

#include "kit/runtime/OdString.h"

class CVDLogger {
public:
    virtual ~CVDLogger() = default;
    virtual void Message(const OdString& text);
    virtual void Warning(const OdString& text);
    virtual void Error(const OdString& text);
};
