#include "document/package/package_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>

#include "document/cores.h"
#include "document/error.h"
#include "document/package/file_io.h"
#include "document/package/function_source.h"
#include "document/package/main_part_entry.h"
#include "document/package/output_file_source.h"
#include "document/package/part_file.h"
#include "document/package/stored_entry_source.h"
#include "document/utf8_path.h"

namespace quirelane::document {
namespace {

// Deflate level of the rewritten main part: zlib's default balance of size and speed.
constexpr zip_uint32_t main_part_deflate_level = 6;
// A main part up to this size is deflated in one call, which is about twice as fast as a stream;
// a larger one is deflated as it comes, so that a writer never holds more than this of it.
constexpr std::size_t one_call_bytes = 2 << 20;
// A larger one is deflated in blocks of this size on every core: large enough that the sync
// flush ending each (5 bytes) and the matches it cuts cost little, small enough that the
// blocks waiting stay a few MiB.
constexpr std::size_t block_bytes = 256 << 10;
// Threads that deflate a large main part beside the one writing it: one per other core.
constexpr std::size_t max_block_helpers = 3;

main_part_deflation main_part_deflation_here() {
    const std::size_t cores = available_cores();
    return {static_cast<int>(main_part_deflate_level), one_call_bytes, block_bytes,
            std::min(cores - 1, max_block_helpers)};
}

[[noreturn]] void cannot_write(const std::filesystem::path& target, const std::string& why) {
    throw error("cannot write '" + utf8_of(target) + "': " + why);
}

// A file that a part would replace is refused when it is the source (under its own path, or as
// the same file under another name), another file never to be written over, or read-only;
// nothing when the name may be taken. `folder_identity` is that of the open folder `folder`.
std::optional<std::string> refusal_of_target(const zip_package& source,
                                             const std::vector<named_file>& kept, int folder,
                                             const std::optional<file_identity>& folder_identity,
                                             const std::string& name) {
    const std::optional<named_status> status = status_at(folder, name.c_str());
    std::optional<file_identity> target;
    if (status) target = status->identity;
    if (source.file().named().is(folder_identity, name, target)) {
        return "it is the source document, which is never overwritten";
    }
    for (const named_file& other : kept) {
        if (other.is(folder_identity, name, target)) {
            return "it is the source document " + utf8_of(other.path()) +
                   ", which is never overwritten";
        }
    }
    if (!status) return std::nullopt;
    const bool read_only = status->read_only;
    if (read_only) return "a read-only file of that name is there, which is never overwritten";
    return std::nullopt;
}

// Why closing failed: the system's reason where there is one ("No space left on device").
std::string close_failure(zip_t* archive) {
    const zip_error_t* err = zip_get_error(archive);
    if (zip_error_system_type(err) == ZIP_ET_SYS && zip_error_code_system(err) != 0) {
        return file_error_text(zip_error_code_system(err));
    }
    return zip_strerror(archive);
}

void add_entry(zip_t* out, const std::string& name, zip_source_ptr src, zip_int32_t method,
               zip_uint32_t level) {
    if (!src) throw error(zip_strerror(out));
    const zip_int64_t idx = zip_file_add(out, name.c_str(), src.get(), ZIP_FL_ENC_GUESS);
    if (idx < 0) throw error(zip_strerror(out));
    src.release();  // the archive owns it now
    if (zip_set_file_compression(out, static_cast<zip_uint64_t>(idx), method, level) != 0) {
        throw error(zip_strerror(out));
    }
}

// The folder a copy goes to, chosen and opened (or found still open in `open_folder`) when the
// copy first needs it. Whether the copy may take its name there is checked once, just before
// it does: the file to be written is unnamed (or hidden) until then, whatever stands under its
// name.
class copy_folder {
  public:
    copy_folder(const zip_package& source, const std::vector<named_file>& kept,
                const folder_choice& folder, const std::string& name, file_operations& files,
                output_folder* open_folder)
        : source_(source),
          kept_(kept),
          folder_(folder),
          name_(name),
          files_(files),
          open_folder_(open_folder ? *open_folder : own_folder_) {}

    std::filesystem::path target() const { return (chosen_ ? *chosen_ : folder_()) / name_; }

    // Opens the folder (as part_file::folder_opener): its descriptor, or -1 with `refusal` set.
    int open(std::string& refusal) {
        chosen_ = folder_();
        fd_ = open_folder_.open(files_, *chosen_);
        if (fd_ < 0) {
            refusal =
                "cannot write '" + utf8_of(target()) + "': output folder: " + std::strerror(errno);
            return -1;
        }
        return fd_;
    }

    // Just before the copy takes its name: the source must still be what the run read, and the
    // name must be one that may be replaced.
    std::optional<std::string> refusal_to_commit(const commit_turn& turn) const {
        if (turn && !turn()) return "cannot write '" + utf8_of(target()) + "': dropped";
        if (source_.file().changed_since_open()) return changed_source_description;
        if (auto reason = refusal_of_target(source_, kept_, fd_, open_folder_.identity(), name_)) {
            return "cannot write '" + utf8_of(target()) + "': " + *reason;
        }
        return std::nullopt;
    }

  private:
    const zip_package& source_;
    const std::vector<named_file>& kept_;
    const folder_choice& folder_;
    const std::string& name_;
    file_operations& files_;
    output_folder own_folder_;  // when the caller holds none
    output_folder& open_folder_;
    std::optional<std::filesystem::path> chosen_;
    int fd_ = -1;
};

// Adds the copy's entries: the source's in their order (but those left out), each with its
// compressed bytes, its new ones, or for `replaced`, the pieces of `replacement` deflated as they
// come; then the added ones.
void add_entries(zip_t* out, const zip_package& source, const zip_entry& replaced,
                 const piece_source& replacement, std::exception_ptr& replacement_failure,
                 const copy_changes& changes) {
    for (const zip_entry& e : source.entries()) {
        if (changes.left_out.contains(e.name)) continue;
        const auto other = std::find_if(changes.replaced.begin(), changes.replaced.end(),
                                        [&e](const auto& r) { return r.first == e.name; });
        if (other != changes.replaced.end()) {
            add_entry(out, e.name,
                      zip_source_ptr(
                          zip_source_buffer(out, other->second.data(), other->second.size(), 0)),
                      ZIP_CM_DEFLATE, main_part_deflate_level);
        } else if (e.index == replaced.index) {
            add_entry(out, e.name,
                      zip_source_ptr(create_function_source(
                          std::make_unique<main_part_entry>(replacement, replacement_failure,
                                                            main_part_deflation_here()),
                          zip_get_error(out))),
                      ZIP_CM_DEFLATE, main_part_deflate_level);
        } else {
            add_entry(out, e.name,
                      zip_source_ptr(stored_entry_source(out, source.handle(), e.index)),
                      e.compression_method, 0);
        }
    }
    for (const auto& [entry_name, bytes] : changes.added) {
        add_entry(out, entry_name,
                  zip_source_ptr(zip_source_buffer(out, bytes.data(), bytes.size(), 0)),
                  ZIP_CM_DEFLATE, main_part_deflate_level);
    }
}

// Closing writes the archive and gives it its name. A failure says what failed first: the
// replacement, a refusal of the name, or the writing.
void close_copy(zip_ptr out, const part_file& file, const std::exception_ptr& replacement_failure,
                const copy_folder& folder) {
    if (zip_close(out.get()) != 0) {
        // The archive stays open after a failed close; the deleter discards it.
        if (replacement_failure) std::rethrow_exception(replacement_failure);
        if (!file.refusal().empty()) throw error(file.refusal());
        cannot_write(folder.target(), close_failure(out.get()));
    }
    out.release();  // closed successfully: freed by zip_close
}

}  // namespace

void write_package_copy(const zip_package& source, const zip_entry& replaced,
                        const piece_source& replacement, const folder_choice& folder,
                        const std::string& name, file_operations& files, const commit_turn& turn,
                        const copy_changes& changes, const std::vector<named_file>& kept,
                        output_folder* open_folder) {
    copy_folder target(source, kept, folder, name, files, open_folder);
    const auto file = std::make_shared<part_file>(
        files, [&target](std::string& refusal) { return target.open(refusal); }, name);
    const part_file::commit_check check = [&] { return target.refusal_to_commit(turn); };

    // Declared before the archive, whose main part entry keeps a reference to it.
    std::exception_ptr replacement_failure;
    zip_error_owner err;
    zip_source_ptr output(create_output_file_source(file, check, err.get()));
    zip_ptr out(output ? zip_open_from_source(output.get(), ZIP_CREATE | ZIP_TRUNCATE, err.get())
                       : nullptr);
    if (!out) cannot_write(target.target(), err.text());
    output.release();  // the archive owns it now

    try {
        add_entries(out.get(), source, replaced, replacement, replacement_failure, changes);
    } catch (const error& e) {
        cannot_write(target.target(), e.what());
    }
    close_copy(std::move(out), *file, replacement_failure, target);
}

void write_package_copy(const zip_package& source, const zip_entry& replaced,
                        const std::string& replacement, const std::filesystem::path& folder,
                        const std::string& name, file_operations& files) {
    bool given = false;
    const piece_source whole = [&](std::string_view& piece) {
        if (given) return false;
        piece = replacement;
        given = true;
        return true;
    };
    write_package_copy(
        source, replaced, whole, [&folder] { return folder; }, name, files);
}

}  // namespace quirelane::document
