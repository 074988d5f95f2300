#pragma once

#include <functional>
#include <string_view>

namespace quirelane::document {

// A part in pieces: puts the next one into its argument, valid until the next call, and returns
// false at the end. The package layer makes them (an inflated entry) and the XML layer reads
// them (a streamed parse).
using piece_source = std::function<bool(std::string_view& piece)>;

}  // namespace quirelane::document
