#pragma once

#include <filesystem>
#include <optional>

#include "document/c_handles.h"
#include "document/package/file_operations.h"
#include "document/package/named_file.h"

namespace quirelane::document {

// The folder parts are written to, held open from one part to the next of one writing thread:
// a later part into the same folder opens nothing, it only looks whether the path still names
// the folder it holds, and opens the folder the path names now when not. Not thread-safe.
class output_folder {
  public:
    // The descriptor of the folder `path` names now (the current folder for an empty path),
    // opened through `files`; it stays open until the next call or the end of this. -1 with
    // errno set when there is none.
    int open(file_operations& files, const std::filesystem::path& path);
    // The identity of the folder open() gave last, when it could be seen.
    const std::optional<file_identity>& identity() const { return identity_; }

  private:
    unique_fd fd_;
    std::optional<file_identity> identity_;
};

}  // namespace quirelane::document
