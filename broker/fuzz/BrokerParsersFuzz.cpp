// Fuzz target over the broker's parsers of outside input: the first byte chooses a shortcut file,
// a line of the service pipe (request and response), a hosts file to merge, a JSON text or a cleaner
// manifest; the rest is the input. Any bytes must be parsed or refused, never a fault.
//
// libFuzzer (clang, ASan and UBSan), in a build folder of its own:
//   CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DNP_BROKER_FUZZ=ON
//       "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link,address,undefined"
//   cmake --build build-fuzz --target broker_parsers_fuzz
//   build-fuzz/bin/broker_parsers_fuzz -max_total_time=600
// Without clang: broker_parsers_fuzz_replay --mutate N <seed files>.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "broker/StrictJson.h"
#include "broker/worker/CleanerUpdate.h"
#include "broker/worker/HostsContainment.h"
#include "broker/worker/ServiceProtocol.h"
#include "broker/worker/ShellLink.h"

using namespace np::broker;
using namespace np::broker::worker;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 5) {
        case 0: {
            TShellLink link;
            if (ParseShellLink(bytes, link))
                (void)link.Text();
            break;
        }
        case 1: {
            std::string error;
            if (auto request = ParseServiceRequest(bytes, error)) {
                ScreenServiceRequest(*request);
                (void)EncodeServiceRequest(*request);
            }
            if (auto response = ParseServiceResponse(bytes, error))
                (void)EncodeServiceResponse(*response);
            break;
        }
        case 2: {
            const TMergeResult merged = MergeMaliciousHostsContent(bytes, {"example.invalid", "a.b.c"});
            // A merge of its own result changes nothing more.
            if (MergeMaliciousHostsContent(merged.content, {"example.invalid", "a.b.c"}).changed)
                __builtin_trap();
            break;
        }
        case 3: {
            TJsonValue value;
            std::size_t pos = 0;
            ParseJsonValue(bytes, pos, value);
            break;
        }
        default:
            ParseCleanerManifest(bytes, "linux-x64");
            break;
    }
    return 0;
}
