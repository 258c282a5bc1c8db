/*
 * Sets the starting values of the two shared, writable geometry tolerances.
 */
#include "kit/ge/GeContext.h"

OdGeTol OdGeContext::gTol(1e-10, 1e-10);
OdGeTol OdGeContext::gZeroTol(1e-300, 1e-300);
