#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string_view>

namespace quirelane::document {

// Identity of a file on disk, to tell whether two paths name the same file.
struct file_identity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const file_identity&) const = default;
};

// The identity of the file `path` names now; none when it names nothing that can be seen.
std::optional<file_identity> identity_of(const std::filesystem::path& path);

// A path as it stood at one moment: the file it named then, if any, and the folder it names it
// in. Tells whether a name in an open folder is that path, whatever file stands there now, or
// another name of that same file.
class named_file {
  public:
    // Looks at `path` now; a path that names nothing is still known by its folder and name.
    static named_file look_at(const std::filesystem::path& path);
    // The same, with the file it names already known (from an open descriptor).
    static named_file look_at(const std::filesystem::path& path, const file_identity& file);

    const std::filesystem::path& path() const { return path_; }

    // Whether `name` in the folder `folder` is this path, or `file` (what stands under that name
    // now, if anything) is the file this path named.
    bool is(const std::optional<file_identity>& folder, std::string_view name,
            const std::optional<file_identity>& file) const;

  private:
    std::filesystem::path path_;
    std::optional<file_identity> file_;
    std::optional<file_identity> folder_;  // of the path's folder, when it could be seen
};

}  // namespace quirelane::document
