#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace quirelane::document {

// Identity of a file on disk, to tell whether two paths name the same file: its device and
// inode (st_dev, st_ino), or on Windows its volume's serial number and its file index.
struct file_identity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const file_identity&) const = default;
};

// The identity of the file `path` names now; none when it names nothing that can be seen.
std::optional<file_identity> identity_of(const std::filesystem::path& path);

// The identity of the file an open descriptor is.
std::optional<file_identity> identity_of_open(int fd);

// What `name` in the open folder `folder` names now, links followed.
struct named_status {
    file_identity identity;
    // A regular file that may not be written (no write permission for anyone, or not for this
    // process).
    bool read_only = false;
};
std::optional<named_status> status_at(int folder, const char* name);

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
