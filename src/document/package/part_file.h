#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "document/c_handles.h"
#include "document/package/file_operations.h"

namespace quirelane::document {

// One part file as it is written: a file without a name in the output folder (or, where the
// file system cannot make one, a hidden file with a random name) that becomes `name` only when
// committed, so that `name` is always either the whole new file or what was there before. A
// small file is assembled in memory and written with one call when it is committed; a file that
// grows past a few hundred KiB is written out as it grows. The folder is opened, through
// `open_folder`, only when the file is first written. Every file operation goes through `files`.
// Not thread-safe; destroying it uncommitted removes what was written.
class part_file {
  public:
    // Whether the name may be taken now: nothing when it may, else why not.
    using commit_check = std::function<std::optional<std::string>()>;
    // Opens the folder the file goes to and returns its descriptor, which must stay open while
    // this lives; -1 with errno set, or with `refusal` set, when it cannot or may not.
    using folder_opener = std::function<int(std::string& refusal)>;

    part_file(file_operations& files, folder_opener open_folder, std::string name);
    ~part_file();
    part_file(const part_file&) = delete;
    part_file& operator=(const part_file&) = delete;

    // Writes `length` bytes at `offset`. False with errno set when the system refuses.
    bool write_at(const char* data, std::size_t length, std::uint64_t offset);

    // Writes out what is held, asks `check` whether the name may be taken, and gives the file
    // its name, replacing a file already there. False with errno set when a call fails, or with
    // refusal() set when `check` said no; the file is removed either way.
    bool commit(const commit_check& check);

    // Removes what was written; the name is not touched.
    void discard() noexcept;

    // Why the file was refused (by its folder's opener or by commit()'s check); empty otherwise.
    const std::string& refusal() const { return refusal_; }

  private:
    bool create();
    bool flush();
    bool write_out(const char* data, std::size_t length, std::uint64_t offset);
    bool link_into_place();

    file_operations& files_;
    folder_opener open_folder_;
    int folder_ = -1;
    std::string name_;
    unique_fd fd_;
    bool unnamed_ = false;
    // The hidden name of the file while it has one, and its slot among the noted names.
    std::string temp_;
    int temp_slot_ = -1;
    // Bytes [held_start_, held_start_ + held_.size()) of the file, not yet written out.
    std::vector<char> held_;
    std::uint64_t held_start_ = 0;
    std::string refusal_;
};

}  // namespace quirelane::document
