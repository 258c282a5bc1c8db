#include "kit/Reader.h"
#include <unistd.h>
#include "platform/Os.h"

int readDrawing() { return 0; }
