#include "platform/Os.h"
#include <unistd.h>

int osPageSize() { return static_cast<int>(sysconf(_SC_PAGESIZE)); }
