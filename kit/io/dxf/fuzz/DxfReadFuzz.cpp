// Fuzz target over the DXF reader: any bytes must give a document or an error naming a position, never
// a crash; what is read must write back (ASCII and binary) and read again.
//
// libFuzzer (clang), in a build folder of its own:
//   CC=clang CXX=clang++ cmake -S /work/main -B /work/main/build-kdxf-fuzz -G Ninja
//   -DCMAKE_BUILD_TYPE=RelWithDebInfo \
//       -DNP_DXF_FUZZ=ON -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined"
//   cmake --build /work/main/build-kdxf-fuzz --target kit_dxf_fuzz
//   mkdir -p /tmp/dxf-corpus && /work/main/build-kdxf-fuzz/bin/kit_dxf_fuzz_replay --make-seeds
//   /tmp/dxf-corpus \
//       ../shared/data/drawings/sample_2000.dxf ../shared/data/drawings/sample_2018.dxf
//       ../shared/data/drawings/example_r12.dxf
//   /work/main/build-kdxf-fuzz/bin/kit_dxf_fuzz /tmp/dxf-corpus -max_total_time=600 -rss_limit_mb=4096
//
// Without clang, the standalone driver (built in every build) replays files and mutates them itself:
//   build-kdxf-asan/bin/kit_dxf_fuzz_replay --mutate 20000 ../shared/data/drawings/*.dxf

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "kit/io/dxf/fuzz/DxfFuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    dxf::DxfFuzzOne(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
