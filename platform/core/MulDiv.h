// MulDiv: a * b / c with a 64-bit intermediate, rounded to the nearest integer with halves
// rounded away from zero. A zero divisor or a result outside the 32-bit range gives -1.
#pragma once

#include "platform/core/WinTypes.h"

int MulDiv(int number, int numerator, int denominator);
