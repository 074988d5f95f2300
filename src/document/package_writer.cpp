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

void check_target(const zip_package& source, const std::filesystem::path& target) {
    const std::filesystem::path folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) {
        cannot_write(target, "output folder: " + std::string(std::strerror(errno)));
    }
    if (!S_ISDIR(st.st_mode)) cannot_write(target, "output folder: Not a directory");
    if (::stat(target.c_str(), &st) == 0 &&
        file_identity{st.st_dev, st.st_ino} == source.identity()) {
        cannot_write(target, "it is the source document, which is never overwritten");
    }
}

// Why closing failed: the system's reason where there is one ("No space left on device").
std::string close_failure(zip_t* archive) {
    const zip_error_t* err = zip_get_error(archive);
    if (zip_error_system_type(err) == ZIP_ET_SYS && zip_error_code_system(err) != 0) {
        return std::strerror(zip_error_code_system(err));
    }
    return zip_strerror(archive);
}

void add_entry(zip_t* out, const std::string& name, zip_source_t* src, zip_int32_t method,
               zip_uint32_t level) {
    if (!src) throw error(zip_strerror(out));
    const zip_int64_t idx = zip_file_add(out, name.c_str(), src, ZIP_FL_ENC_GUESS);
    if (idx < 0) {
        zip_source_free(src);
        throw error(zip_strerror(out));
    }
    if (zip_set_file_compression(out, static_cast<zip_uint64_t>(idx), method, level) != 0) {
        throw error(zip_strerror(out));
    }
}

}  // namespace

void write_package_copy(const zip_package& source, const zip_entry& replaced,
                        const std::string& replacement, const std::filesystem::path& target) {
    check_target(source, target);

    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* file = create_output_file_source(target, &err);
    zip_ptr out(file ? zip_open_from_source(file, ZIP_CREATE | ZIP_TRUNCATE, &err) : nullptr);
    if (!out) {
        if (file) zip_source_free(file);
        const std::string why = zip_error_strerror(&err);
        zip_error_fini(&err);
        cannot_write(target, why);
    }
    zip_error_fini(&err);

    try {
        for (const zip_entry& e : source.entries()) {
            if (e.index == replaced.index) {
                add_entry(out.get(), e.name,
                          zip_source_buffer(out.get(), replacement.data(), replacement.size(), 0),
                          ZIP_CM_DEFLATE, main_part_deflate_level);
            } else {
                add_entry(
                    out.get(), e.name,
                    zip_source_zip(out.get(), source.handle(), e.index, ZIP_FL_COMPRESSED, 0, -1),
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
