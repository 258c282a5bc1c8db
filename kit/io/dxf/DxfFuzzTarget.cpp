/*
 * Feeds arbitrary bytes to the document reader and aborts when a promise is broken, so that a
 * fuzzer sees a crash. A refused input has to come with a status and a message; an accepted one is
 * written as ASCII and as binary, read back, and has to summarize to the same layouts.
 */
#include "kit/io/dxf/DxfFuzzTarget.h"

#include <cstdio>
#include <cstdlib>

#include "kit/io/dxf/DxfDocument.h"
#include "kit/io/dxf/DxfSummary.h"

namespace dxf {

void DxfFuzzOne(std::string_view data) {
    CDxfDocument doc;
    TDxfError error;
    if (!doc.Read(data, error)) {
        if (error.message.empty() || error.status == EDxfStatus::kOk) {
            std::fprintf(stderr, "read failed without a message\n");
            std::abort();
        }
        return;
    }
    const TDxfSummary summary = DxfSummarize(doc);
    for (bool binary : {false, true}) {
        std::string out = doc.Write({.binary = binary});
        CDxfDocument again;
        if (!again.Read(out, error)) {
            std::fprintf(stderr, "our own %s output does not read back: %s\n", binary ? "binary" : "ASCII",
                         error.message.c_str());
            std::abort();
        }
        if (DxfSummarize(again).layouts != summary.layouts) {
            std::fprintf(stderr, "entities changed in a %s round trip\n", binary ? "binary" : "ASCII");
            std::abort();
        }
    }
}

}  // namespace dxf
