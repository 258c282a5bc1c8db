// The render device's logger: the kit device's messages, warnings and errors go to the debug log.
#pragma once

#include "kit/gs/GsDevice.h"
#include "kit/runtime/OdString.h"

class CVDLogger : public OdLoggerBase {
public:
    void message(const OdString& text) override { Message(text); }
    void warning(const OdString& text) override { Warning(text); }
    void error(const OdString& text) override { Error(text); }

    void Message(const OdString& text);
    void Warning(const OdString& text);
    void Error(const OdString& text);
};
