#pragma once

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "document/package/file_operations.h"
#include "document/package/named_file.h"
#include "document/package/output_folder.h"
#include "document/package/zip_package.h"
#include "document/piece_source.h"

namespace quirelane::document {

// The folder a copy goes to, asked for once, when the copy first needs it: when it grows too
// large to be held in memory, or else when it is complete.
using folder_choice = std::function<std::filesystem::path()>;

// How a copy differs from its source beyond the entry whose bytes come in pieces.
struct copy_changes {
    // Entries whose bytes the copy replaces, by name, with their new bytes (deflated).
    std::vector<std::pair<std::string, std::string>> replaced;
    // Entries the copy leaves out, by name.
    std::set<std::string> left_out;
    // Entries the source lacks, by name, with their bytes (deflated), after the source's.
    std::vector<std::pair<std::string, std::string>> added;
};

// Called when a copy is complete, just before it takes its name: waits until it may, and says
// whether it still should (false: the copy is dropped, and write_package_copy throws).
using commit_turn = std::function<bool()>;

// Writes a copy of `source` as the file `name` in the folder `folder` gives, in which the entry
// `replaced` holds the bytes `replacement` yields, piece by piece (it may block until the next
// piece is ready); they are deflated as they come. Every other entry keeps its name, place and
// compressed bytes (nothing is inflated or deflated again). The copy is written to a file
// without a name (or a hidden one) in the folder and given its name when complete, so a failure
// leaves nothing under `name` and a file already there keeps its content. Refuses to write over
// the source package itself, under any path, over the files `kept` names (as each path named
// them, and those paths), and over a read-only file; refuses to give the
// copy its name when the source has changed since it was opened (changed_source_description).
// Every file operation goes through `files`; the folder is opened through `open_folder`, which
// may hold it from an earlier copy (else it is opened for this copy alone). Throws
// quirelane::error "cannot write 'FOLDER/NAME': reason" with the system's reason, or whatever
// `replacement` threw. `source` must not be used by another thread meanwhile.
void write_package_copy(const zip_package& source, const zip_entry& replaced,
                        const piece_source& replacement, const folder_choice& folder,
                        const std::string& name, file_operations& files = system_file_operations(),
                        const commit_turn& turn = {}, const copy_changes& changes = {},
                        const std::vector<named_file>& kept = {},
                        output_folder* open_folder = nullptr);

// The same with the whole replacement at hand and a folder known beforehand.
void write_package_copy(const zip_package& source, const zip_entry& replaced,
                        const std::string& replacement, const std::filesystem::path& folder,
                        const std::string& name, file_operations& files = system_file_operations());

}  // namespace quirelane::document
