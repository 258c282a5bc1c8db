#include "platform/Os.h"

int main() { return osPageSize() > 0 ? 0 : 1; }
