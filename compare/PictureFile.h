// A picture of the compare mode written as a PNG file (the test switch of the run, the tests' references).
#pragma once

#include <string>

#include "app/QZImageData.h"

// False when the file could not be encoded or written.
bool WriteImageDataPng(const CQZImageData& image, const std::string& path);
