#pragma once

#include "app/Shell.h"
int readDrawing();
