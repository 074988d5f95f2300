#include "document/package_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

#include "document/error.h"
#include "document/output_file_source.h"
#include "document/part_file.h"

namespace quirelane::document {
namespace {

// Deflate level of the rewritten main part: zlib's default balance of size and speed.
constexpr zip_uint32_t main_part_deflate_level = 6;

[[noreturn]] void cannot_write(const std::filesystem::path& target, const std::string& why) {
    throw error("cannot write '" + target.string() + "': " + why);
}

// A file that a part would replace is refused when it is the source (under its own path, or as
// the same file under another name) or read-only; nothing when the name may be taken.
std::optional<std::string> refusal_of_target(const zip_package& source, int folder,
                                             const std::string& name) {
    struct stat folder_st {};
    if (::fstat(folder, &folder_st) == 0 &&
        source.file().is_opened_path({folder_st.st_dev, folder_st.st_ino}, name)) {
        return "it is the source document, which is never overwritten";
    }
    struct stat st {};
    if (::fstatat(folder, name.c_str(), &st, 0) != 0) return std::nullopt;
    if (file_identity{st.st_dev, st.st_ino} == source.identity()) {
        return "it is the source document, which is never overwritten";
    }
    const bool read_only =
        S_ISREG(st.st_mode) &&
        ((st.st_mode & 0222) == 0 || ::faccessat(folder, name.c_str(), W_OK, AT_EACCESS) != 0);
    if (read_only) return "a read-only file of that name is there, which is never overwritten";
    return std::nullopt;
}

// Opens the folder a part goes to and makes sure that the name in it may be taken.
unique_fd open_target_folder(const zip_package& source, const std::filesystem::path& target,
                             file_operations& files) {
    const std::filesystem::path folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    unique_fd fd(files.open_folder(folder.c_str()));
    if (!fd) cannot_write(target, "output folder: " + std::string(std::strerror(errno)));
    if (auto reason = refusal_of_target(source, fd.get(), target.filename().string())) {
        cannot_write(target, *reason);
    }
    return fd;
}

// Why closing failed: the system's reason where there is one ("No space left on device").
std::string close_failure(zip_t* archive) {
    const zip_error_t* err = zip_get_error(archive);
    if (zip_error_system_type(err) == ZIP_ET_SYS && zip_error_code_system(err) != 0) {
        return std::strerror(zip_error_code_system(err));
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

}  // namespace

void write_package_copy(const zip_package& source, const zip_entry& replaced,
                        const std::string& replacement, const std::filesystem::path& folder,
                        const std::string& name, file_operations& files) {
    const std::filesystem::path target = folder / name;
    const unique_fd folder_fd = open_target_folder(source, target, files);

    // Just before the part takes its name: the source must still be what the run read, and the
    // name must still be one that may be replaced.
    const part_file::commit_check check = [&]() -> std::optional<std::string> {
        if (source.file().changed_since_open()) return changed_source_description;
        if (auto reason = refusal_of_target(source, folder_fd.get(), name)) {
            return "cannot write '" + target.string() + "': " + *reason;
        }
        return std::nullopt;
    };
    const auto file = std::make_shared<part_file>(files, folder_fd.get(), name);
    zip_error_owner err;
    zip_source_ptr output(create_output_file_source(file, check, err.get()));
    zip_ptr out(output ? zip_open_from_source(output.get(), ZIP_CREATE | ZIP_TRUNCATE, err.get())
                       : nullptr);
    if (!out) cannot_write(target, err.text());
    output.release();  // the archive owns it now

    try {
        for (const zip_entry& e : source.entries()) {
            if (e.index == replaced.index) {
                add_entry(out.get(), e.name,
                          zip_source_ptr(zip_source_buffer(out.get(), replacement.data(),
                                                           replacement.size(), 0)),
                          ZIP_CM_DEFLATE, main_part_deflate_level);
            } else {
                add_entry(out.get(), e.name,
                          zip_source_ptr(zip_source_zip(out.get(), source.handle(), e.index,
                                                        ZIP_FL_COMPRESSED, 0, -1)),
                          e.compression_method, 0);
            }
        }
    } catch (const error& e) {
        cannot_write(target, e.what());
    }

    // Closing writes the archive and gives it its name.
    if (zip_close(out.get()) != 0) {
        // The archive stays open after a failed close; the deleter discards it.
        if (!file->refusal().empty()) throw error(file->refusal());
        cannot_write(target, close_failure(out.get()));
    }
    out.release();  // closed successfully: freed by zip_close
}

}  // namespace quirelane::document
