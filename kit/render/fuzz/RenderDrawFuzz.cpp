// libFuzzer entry over reading and drawing a drawing (see RenderFuzzTarget.h); scripts/fuzz builds and
// runs it as kit_render_fuzz, seeded by kit_render_fuzz_replay --make-seeds.
#include <cstddef>
#include <cstdint>

#include "kit/render/fuzz/RenderFuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    renderFuzzOne(data, size);
    return 0;
}
