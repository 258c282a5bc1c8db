#pragma once
// Numbered parts of one piece of work run on the kept worker threads (DxfWorkers.h) and the caller,
// for writers that cut a drawing into runs of objects and join the runs' bytes in order.

#include <cstddef>
#include <functional>

namespace dxf {

// Runs part(0) .. part(count - 1), on the kept threads and the caller, or all on the caller in
// order with `inOrder`; returns once all have run, rethrowing the first exception a part threw.
// `finished(n)` is called on the calling thread only (progress meters need not be thread-safe),
// now and then while the parts run and at the end, with the number of parts finished by then.
void DxfRunParts(std::size_t count, const std::function<void(std::size_t)>& part, bool inOrder,
                 const std::function<void(std::size_t finished)>& finished = {});

}  // namespace dxf
