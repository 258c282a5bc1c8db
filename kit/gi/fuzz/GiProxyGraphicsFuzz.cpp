// libFuzzer entry over the decoders of pictures drawings carry (see GiFuzzTarget.h). Build with clang in a folder of its own:
//   CXX=clang++ CC=clang cmake -S . -B build-gifuzz -G Ninja -DNP_GI_FUZZ=ON -DNP_SANITIZE=ON
//   cmake --build build-gifuzz --target kit_gi_fuzz
//   build-gifuzz/bin/kit_gi_fuzz <corpus folder>   (seed it with kit_gi_fuzz_replay --make-seeds)
// Without clang, kit_gi_fuzz_replay runs the same target over its own mutations.
#include <cstddef>
#include <cstdint>

#include "kit/gi/fuzz/GiFuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    giFuzzOneInput(data, size);
    return 0;
}
