#pragma once

#include <vector>

using OdGeDoubleArray = std::vector<double>;
