// libFuzzer entry over the DWG reader. Build with clang in a folder of its own:
//   CXX=clang++ CC=clang cmake -S . -B build-dwgfuzz -G Ninja -DNP_DWG_FUZZ=ON -DNP_SANITIZE=ON
//   cmake --build build-dwgfuzz --target kit_dwg_fuzz
//   build-dwgfuzz/bin/kit_dwg_fuzz <corpus folder>   (seed it with kit_dwg_fuzz_replay --make-seeds)
// Without clang, kit_dwg_fuzz_replay runs the same target over its own mutations.

#include <cstddef>
#include <cstdint>

#include "kit/io/dwg/DwgFuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kit::dwg::dwgFuzzOneInput(data, size);
    return 0;
}
