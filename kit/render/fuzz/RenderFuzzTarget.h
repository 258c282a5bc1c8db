#pragma once
// The fuzz step over the drawing code: the bytes are read as a drawing (strictly, or through the
// recovering read when the strict one refuses them) and the model and each layout are drawn into a
// small bitmap. Any crash, sanitizer report or exception out of the drawing code is a finding.
#include <cstddef>
#include <cstdint>

// Returns the number of pictures drawn (0 when the bytes hold no drawing).
int renderFuzzOne(const std::uint8_t* data, std::size_t size);
