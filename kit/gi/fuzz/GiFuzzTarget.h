#pragma once
// One fuzz iteration over the graphics stream decoder: the bytes become the graphics of a proxy entity
// that is drawn. Any input must come back without a crash, a read past its end or undefined behaviour;
// the result tells whether the stream was drawn (0) or refused as damaged (1).
#include <cstddef>
#include <cstdint>

int giProxyGraphicsFuzzOneInput(const std::uint8_t* data, std::size_t size);
