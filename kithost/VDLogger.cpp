#include "kithost/VDLogger.h"

#include "kithost/KitDebugLog.h"

// The kit string keeps its wide form always (narrow text is widened when it is made), so the text
// goes to the log as it is.
void CVDLogger::Message(const OdString& text) {
    LogDebug(L"VisualizeDevice--Message:%s", text.c_str());
}

void CVDLogger::Warning(const OdString& text) {
    LogDebug(L"VisualizeDevice--Warning:%s", text.c_str());
}

void CVDLogger::Error(const OdString& text) {
    LogDebug(L"VisualizeDevice--Error:%s", text.c_str());
}
