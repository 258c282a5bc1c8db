#pragma once
// One fuzz iteration over the decoders of the data drawings carry for their pictures. The first byte
// picks the decoder, the rest is its input:
//   0  the graphics stream of a proxy entity, drawn
//   1  modeler text (SAT) of a solid, its edges drawn
//   2  modeler data as a DWG record stores it (bit-coded), read to text and drawn
//   3  the data of an OLE object, its picture decoded
//   4  modeler data in the binary form (SAB), read to text and drawn
// Any input must come back without a crash, a read past its end or undefined behaviour; the result
// tells whether the decoder took the input whole (0) or refused it (1).
#include <cstddef>
#include <cstdint>

enum GiFuzzDecoder : std::uint8_t {
    kGiFuzzProxyGraphics = 0,
    kGiFuzzSatText = 1,
    kGiFuzzSatDwg = 2,
    kGiFuzzOleData = 3,
    kGiFuzzSab = 4,
    kGiFuzzDecoderCount = 5
};

int giFuzzOneInput(const std::uint8_t* data, std::size_t size);
