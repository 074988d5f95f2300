#include "document/cores.h"

#include <algorithm>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

namespace quirelane::document {
namespace {

std::size_t count_cores() noexcept {
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    // Fails only on a machine of more cores than the set holds (1,024).
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return static_cast<std::size_t>(count);
    }
#endif
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace

std::size_t available_cores() noexcept {
    static const std::size_t cores = count_cores();
    return cores;
}

}  // namespace quirelane::document
