#pragma once

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/run_receiver.h"
#include "engine/run_request.h"

namespace quirelane::test {

inline const std::filesystem::path test_data_dir = QUIRELANE_TEST_DATA_DIR;
inline const std::filesystem::path corpus_dir = QUIRELANE_CORPUS_DIR;

// A fresh folder for one test, removed with everything in it at the end.
class temp_dir {
  public:
    temp_dir();
    ~temp_dir();
    temp_dir(const temp_dir&) = delete;
    temp_dir& operator=(const temp_dir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

using zip_entries = std::vector<std::pair<std::string, std::string>>;

// Writes a zip archive holding `entries` (name, bytes) in order, deflated.
void write_zip(const std::filesystem::path& path, const zip_entries& entries);

// The entries of a zip archive, inflated, in order.
zip_entries read_zip(const std::filesystem::path& path);

// Whether the file is a whole package: it opens, and every entry inflates with a good CRC.
bool is_whole_package(const std::filesystem::path& path);

// The inflated bytes of one entry; throws when missing.
std::string read_entry(const std::filesystem::path& path, const std::string& name);

// The raw compressed bytes of one entry, as stored.
std::string read_raw_entry(const std::filesystem::path& path, const std::string& name);

inline constexpr const char* w_ns = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// A main part whose body holds `body_xml`, with the w and r prefixes declared on the root.
std::string main_part_xml(const std::string& body_xml);

// A styles part declaring paragraph styles (id, stored name); the first is the default.
std::string styles_xml(const std::vector<std::pair<std::string, std::string>>& styles);

// A minimal .docx: content types, package and main-part relationships, the main part with
// `body_xml`, a styles part with `styles` and `extra` entries after them.
void write_docx(const std::filesystem::path& path, const std::string& body_xml,
                const std::vector<std::pair<std::string, std::string>>& styles = {},
                const zip_entries& extra = {});

// Writes the package at `path` again with the entry `name` holding `bytes` in its place (or
// added last when it has none), every other entry as it was.
void replace_entry(const std::filesystem::path& path, const std::string& name,
                   const std::string& bytes);

// The content types of write_docx's package with `main_content_type` for its main part.
std::string content_types_for_main(const std::string& main_content_type);

// A body paragraph with an optional style id and one run of text.
std::string para(const std::string& text, const std::string& style_id = "");

// A body paragraph whose properties hold `properties`, with one run of text.
std::string para_with(const std::string& properties, const std::string& text);

// `content` in the one cell of a table of one row.
std::string in_table(const std::string& content);

// The inner XML of the first w:body of a serialised main part.
std::string body_inner_xml(const std::string& main_part);

// A request to split `source` at the style named `style` into the folder `out`, with the
// caller's running flag and receiver, writing through `files`.
engine::run_request run_request(
    const std::filesystem::path& source, const std::string& style, const std::filesystem::path& out,
    const std::atomic<bool>& is_running, engine::run_receiver& receiver,
    document::file_operations& files = document::system_file_operations());

// Records a run's notices.
struct recording_receiver : engine::run_receiver {
    std::vector<int> progress_values;
    std::optional<int> finished_count;
    std::optional<std::string> failure;
    void progress(int val) override { progress_values.push_back(val); }
    void finished(int count) override { finished_count = count; }
    void failed(const std::string& description) override { failure = description; }
};

// The regular files in a folder, by name, sorted.
std::vector<std::string> file_names(const std::filesystem::path& folder);

// The whole bytes of a file.
std::string file_bytes(const std::filesystem::path& path);

// Whether parts written to `folder` go through files without a name, linked into place: the
// Linux build on a file system that makes them. Otherwise (the portable build, or a file
// system without them) they go through hidden files renamed into place, and nothing is linked.
bool makes_unnamed_files(const std::filesystem::path& folder);

}  // namespace quirelane::test
