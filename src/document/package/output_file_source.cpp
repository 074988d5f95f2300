/*
 * Turns libzip's write commands into positioned writes on a part_file, tracking where the next
 * write goes and how far the archive reaches. libzip begins a write, then writes and seeks, and
 * ends with a commit or a rollback, which decides whether the file takes its name or is discarded.
 * Failures are kept in the state's error, where libzip fetches them for the caller closing the
 * archive.
 */
#include "document/package/output_file_source.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "document/c_handles.h"
#include "document/package/function_source.h"

namespace quirelane::document {
namespace {

class output_file : public function_source_state {
  public:
    output_file(std::shared_ptr<part_file> file, part_file::commit_check check)
        : file_(std::move(file)), check_(std::move(check)) {}

    zip_int64_t handle(void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
        switch (cmd) {
            // The archive is new: there is nothing to read.
            case ZIP_SOURCE_OPEN:
            case ZIP_SOURCE_CLOSE:
            case ZIP_SOURCE_READ:
            case ZIP_SOURCE_SEEK:
            case ZIP_SOURCE_TELL:
            case ZIP_SOURCE_REMOVE:
                return 0;
            case ZIP_SOURCE_STAT: {
                // An empty file; opened with ZIP_TRUNCATE it is never read.
                auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, error());
                if (!st) return -1;
                zip_stat_init(st);
                st->size = 0;
                st->valid |= ZIP_STAT_SIZE;
                return sizeof(*st);
            }
            case ZIP_SOURCE_SUPPORTS:
                return ZIP_SOURCE_SUPPORTS_WRITABLE;
            case ZIP_SOURCE_BEGIN_WRITE:
                // The file itself is made when the first bytes leave memory.
                pos_ = size_ = 0;
                return 0;
            case ZIP_SOURCE_WRITE:
                if (!file_->write_at(static_cast<const char*>(data), len, pos_)) {
                    return fail(ZIP_ER_WRITE);
                }
                pos_ += len;
                // The size only grows: after seeking back to 100 in an archive of 1000 bytes,
                // writing 30 moves the position to 130 and leaves the size at 1000, so seeks from
                // the end stay right.
                size_ = std::max(size_, pos_);
                return static_cast<zip_int64_t>(len);
            case ZIP_SOURCE_TELL_WRITE:
                return static_cast<zip_int64_t>(pos_);
            case ZIP_SOURCE_SEEK_WRITE: {
                const zip_int64_t at =
                    zip_source_seek_compute_offset(pos_, size_, data, len, error());
                if (at < 0) return -1;
                pos_ = static_cast<std::uint64_t>(at);
                return 0;
            }
            case ZIP_SOURCE_COMMIT_WRITE:
                // A refusal by the check fails the commit too; write_package_copy therefore looks
                // at the file's refusal before the error code.
                return file_->commit(check_) ? 0 : fail(ZIP_ER_RENAME);
            case ZIP_SOURCE_ROLLBACK_WRITE:
                file_->discard();
                return 0;
            default:
                return unsupported();
        }
    }

  private:
    zip_int64_t fail(int code) {
        // Takes errno as the failed operation left it, so no other call may come between;
        // close_failure turns it into the system's reason.
        zip_error_set(error(), code, errno);
        return -1;
    }

    std::shared_ptr<part_file> file_;
    // The check from write_package_copy refers to that function's locals, so this source must not
    // be committed after they are gone.
    part_file::commit_check check_;
    std::uint64_t pos_ = 0;
    std::uint64_t size_ = 0;
};

}  // namespace

zip_source_t* create_output_file_source(std::shared_ptr<part_file> file,
                                        part_file::commit_check check, zip_error_t* error) {
    return create_function_source(std::make_unique<output_file>(std::move(file), std::move(check)),
                                  error);
}

}  // namespace quirelane::document
