#include "document/package_writer.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "document/error.h"
#include "document/output_file_source.h"

namespace quirelane::document {
namespace {

// Deflate level of the rewritten main part: zlib's default balance of size and speed.
constexpr zip_uint32_t main_part_deflate_level = 6;

[[noreturn]] void cannot_write(const std::filesystem::path& target, const std::string& why) {
    throw error("cannot write '" + target.string() + "': " + why);
}

// Opens the folder a part goes to and makes sure that the name in it is not the source.
unique_fd open_target_folder(const zip_package& source, const std::filesystem::path& target,
                             file_operations& files) {
    const std::filesystem::path folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    unique_fd fd(files.open_folder(folder.c_str()));
    if (!fd) cannot_write(target, "output folder: " + std::string(std::strerror(errno)));
    struct stat st {};
    if (::fstatat(fd.get(), target.filename().c_str(), &st, 0) == 0 &&
        file_identity{st.st_dev, st.st_ino} == source.identity()) {
        cannot_write(target, "it is the source document, which is never overwritten");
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

    zip_error_owner err;
    zip_source_ptr file(create_output_file_source(files, folder_fd.get(), name, err.get()));
    zip_ptr out(file ? zip_open_from_source(file.get(), ZIP_CREATE | ZIP_TRUNCATE, err.get())
                     : nullptr);
    if (!out) cannot_write(target, err.text());
    file.release();  // the archive owns it now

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

    // Closing writes the archive to a temporary file and renames it over `target`.
    if (zip_close(out.get()) != 0) {
        // The archive stays open after a failed close; the deleter discards it.
        cannot_write(target, close_failure(out.get()));
    }
    out.release();  // closed successfully: freed by zip_close
}

}  // namespace quirelane::document
