#pragma once

#include <cstdint>
#include <string>

namespace quirelane::bench {

// A valid PNG of `width` x `height` RGB pixels drawn from a fixed seed, stored without
// compression so that its bytes do not compress either: about width * height * 3 bytes.
std::string noise_png(std::uint32_t width, std::uint32_t height, std::uint64_t seed);

}  // namespace quirelane::bench
