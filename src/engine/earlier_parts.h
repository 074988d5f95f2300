#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace quirelane::engine {

// What an output folder already holds that a run into it concerns: the files it replaces (a part
// of the same name) and the part files of an earlier split that it does not write, which would
// otherwise stay beside its own parts as if they were of this run. Names only, in code-point
// order.
struct earlier_parts {
    std::vector<std::string> replaced;
    std::vector<std::string> left_over;

    bool empty() const { return replaced.empty() && left_over.empty(); }
};

// Whether `name` is shaped as a part's file name: two digits or more, "_", a name, and the
// extension of a WordprocessingML package (".docx", ".docm", ".dotx", ".dotm", any case).
bool looks_like_part_name(const std::string& name);

// The names of the files in `folder` shaped as parts' names, in code-point order; none for a
// folder that does not exist or cannot be read. Only this listing is needed to know that a run
// into the folder concerns nothing there: a run writes part names only.
std::vector<std::string> part_files_in(const std::filesystem::path& folder);

// How many of the part files in `folder` were written at `since` or later: the parts a run that
// began then has saved, when it cannot say so itself (it failed).
std::size_t parts_written_since(const std::filesystem::path& folder,
                                std::filesystem::file_time_type since);

// Of `present` (as part_files_in lists them), those a run writing `written` replaces and those
// it leaves over.
earlier_parts sort_earlier_parts(const std::vector<std::string>& present,
                                 const std::vector<std::string>& written);

// How both front ends tell it: "FOLDER already holds 2 files this run replaces and 5 parts of an
// earlier split it does not write", either half alone when the other is none.
std::string earlier_parts_text(const earlier_parts& parts, const std::string& folder);

// Where files go that the user may still want back: the desktop's trash. Never deletes.
class trash {
  public:
    virtual ~trash() = default;
    // Moves `file` to the trash; throws quirelane::error, saying why, when it cannot.
    virtual void move_to_trash(const std::filesystem::path& file) = 0;
};

// Moves every left-over part of `parts` in `folder` to `bin`, in order; returns how many went.
// Throws quirelane::error at the first that cannot go (those before it are in the trash).
std::size_t trash_left_over_parts(const earlier_parts& parts, const std::filesystem::path& folder,
                                  trash& bin);

}  // namespace quirelane::engine
