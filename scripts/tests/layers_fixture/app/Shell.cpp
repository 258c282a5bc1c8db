#include "app/Shell.h"
#include "kit/Reader.h"
#include "platform/Os.h"
#include <string>

void shellStart() {}
