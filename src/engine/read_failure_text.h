#pragma once

#include <filesystem>
#include <string>

namespace quirelane::engine {

// What a failure to read the source document `source` tells whoever chose it: the document's
// file name, unless `description` already gives its path, then `description` unchanged, then,
// where the description points to a likely cause, what to do about it ("...: not a zip archive:
// it may be an older .doc file or damaged: open it in a word processor and save it as .docx").
// The front ends put their own prefix before it ("Failed to read styles: ").
std::string read_failure_text(const std::filesystem::path& source, const std::string& description);

// The same for the failure of a run over `source`: a failure to read the source is told as
// read_failure_text tells it; any other (writing a part, say) is `description` unchanged.
std::string run_failure_text(const std::filesystem::path& source, const std::string& description);

}  // namespace quirelane::engine
