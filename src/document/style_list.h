#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace quirelane::document {

// The names of the paragraph styles that the paragraphs standing directly in a document's body
// use: each name once, in ascending code-point order. A paragraph without a style reference, or
// with one the styles part lacks, reports the default paragraph style. The main part is streamed,
// not built into a tree. Throws quirelane::error when the document cannot be read.
std::vector<std::string> read_style_list(const std::filesystem::path& path);

}  // namespace quirelane::document
