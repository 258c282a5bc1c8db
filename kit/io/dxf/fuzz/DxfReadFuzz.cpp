// Fuzz target over the DXF reader: any bytes must give a document (and a database) or an error naming
// a position, never a crash; what is read must write back and read again.
//
// libFuzzer (clang, ASan and UBSan), in a build folder of its own:
//
//   CC=clang CXX=clang++ cmake -S . -B build-kdxf-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
//       -DNP_DXF_FUZZ=ON "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link,address,undefined"
//   cmake --build build-kdxf-fuzz --target kit_dxf_fuzz kit_dxf_fuzz_replay
//   build-kdxf-fuzz/bin/kit_dxf_fuzz_replay --make-seeds /tmp/dxf-corpus
//       ../shared/data/drawings/sample_2000.dxf ../shared/data/drawings/example_r12.dxf
//   build-kdxf-fuzz/bin/kit_dxf_fuzz /tmp/dxf-corpus -max_total_time=900 -rss_limit_mb=4096 -max_len=300000
//
// (each command on one line). The seeds are the files themselves, their binary form, truncations and
// bit flips. Without clang, the standalone driver (built in every build, also under NP_SANITIZE)
// replays files and mutates them itself:
//
//   build-kdxf-asan/bin/kit_dxf_fuzz_replay --mutate 3000 ../shared/data/drawings/sample_2018.dxf

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "kit/io/dxf/fuzz/DxfFuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    dxf::DxfFuzzOne(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
