// The program's application module: the one place where each UI thread registers its message loop,
// so that popups deep inside a window can find the loop of their thread and filter its messages.
#pragma once

#include "platform/win/AppModule.h"

CAppModule& GetUiModule();
