#pragma once

#include <cstddef>

namespace quirelane::document {

// The cores this process may run on, at least 1: on Linux those of its affinity (a run started
// under `taskset -c 0,1` has 2, whatever the machine has), elsewhere the machine's. Counted
// once: the count reads the system each time it is asked.
std::size_t available_cores() noexcept;

}  // namespace quirelane::document
