#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "document/package/named_file.h"

namespace quirelane::cli {

// The subfolders of --out that several sources are split into, one per source in order: the
// source's file name without its extension, with a leading "." or "-" made "_" and a name of
// dots and spaces only (or none) made "document", so that no name leaves --out, hides or reads
// as an option; a name met before gets "-2", "-3", ... appended. Names are compared as the file
// systems that compare them most loosely do (macOS, Windows, exFAT, SMB shares): in Unicode
// normal form C, with full case folding, and without trailing dots and spaces.
std::vector<std::string> source_folder_names(const std::vector<std::string>& sources);

// `name` as Windows can make it: trailing dots and spaces (which Windows drops) made "_", and a
// device name ("con", "aux.tar", "LPT1") given "_" after it ("con_", "aux_.tar"); any other
// name as it is. Source folders are given this form on Windows.
std::string windows_folder_name(std::string name);

// The key two folder names are compared by: equal keys may name one folder somewhere.
std::string folder_name_key(const std::string& name);

// The folders the sources of one command went to, by the folder each is on disk: a source
// whose folder turns out to be one an earlier source went to (a name the file system takes as
// the other's, a link to it) is refused before any part of it is written there, so that no
// part replaces another part of the same command.
class folders_taken {
  public:
    // Why no part of `source` may go to `folder`: an earlier source's parts are there; none
    // when they may.
    std::optional<std::string> refusal(const std::filesystem::path& folder) const;
    // The parts of `source` went to `folder`, if it is there.
    void take(const std::filesystem::path& folder, const std::string& source);

  private:
    struct taken_folder {
        document::file_identity identity;
        std::filesystem::path folder;
        std::string source;
    };
    std::vector<taken_folder> taken_;
};

}  // namespace quirelane::cli
