/*
 * Answers libzip's source commands for an archive that is written and not read back. Beginning a
 * write creates a temporary file, writes collect in one contiguous buffer that goes out when it
 * would overflow or the position jumps, and a commit flushes, closes and renames. A rollback or
 * the object's destruction discards what was not committed. The logical position and size run
 * ahead of the file by what is buffered, and errors are kept in a zip error that libzip fetches
 * with its own command.
 */
#include "document/output_file_source.h"

#include <unistd.h>

#include <cerrno>
#include <random>
#include <string>
#include <vector>

#include "document/c_handles.h"
#include "document/function_source.h"

namespace quirelane::document {
namespace {

constexpr std::size_t buffer_bytes = 1 << 20;

// A name for a temporary file that no other run is likely to pick: the part's own name, hidden,
// with a random suffix.
std::string temporary_name(const std::string& name) {
    static constexpr char letters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937_64 random{std::random_device{}()};
    std::string suffix(6, ' ');
    // One less than the array size leaves out the closing zero byte, so one of 62 characters is
    // picked.
    for (char& c : suffix) c = letters[random() % (sizeof letters - 1)];
    return "." + name + ".part-" + suffix;
}

class output_file {
  public:
    output_file(file_operations& files, int folder, std::string name)
        : files_(files), folder_(folder), name_(std::move(name)) {}
    ~output_file() { discard(); }

    zip_int64_t handle(void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
        switch (cmd) {
            // The archive is new: there is nothing to read.
            case ZIP_SOURCE_OPEN:
            case ZIP_SOURCE_CLOSE:
                return 0;
            case ZIP_SOURCE_READ:
                return 0;
            case ZIP_SOURCE_SEEK:
            case ZIP_SOURCE_TELL:
                return 0;
            case ZIP_SOURCE_STAT: {
                // An empty file; opened with ZIP_TRUNCATE it is never read.
                auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, error_.get());
                if (!st) return -1;
                zip_stat_init(st);
                st->size = 0;
                st->valid |= ZIP_STAT_SIZE;
                return sizeof(*st);
            }
            case ZIP_SOURCE_ERROR:
                return zip_error_to_data(error_.get(), data, len);
            case ZIP_SOURCE_FREE:
                // The object belongs to libzip until this command; its destructor drops an
                // uncommitted temporary file.
                delete this;
                return 0;
            case ZIP_SOURCE_SUPPORTS:
                return ZIP_SOURCE_SUPPORTS_WRITABLE;
            case ZIP_SOURCE_BEGIN_WRITE:
                return begin();
            case ZIP_SOURCE_WRITE:
                return write(static_cast<const char*>(data), len);
            case ZIP_SOURCE_TELL_WRITE:
                // Includes the bytes still buffered: after a first write of 100 bytes it is 100,
                // though the file is still empty.
                return static_cast<zip_int64_t>(pos_);
            case ZIP_SOURCE_SEEK_WRITE: {
                // The buffer holds one unbroken run, so it is written out at its old offset before
                // the position moves.
                if (!flush()) return -1;
                const zip_int64_t at =
                    zip_source_seek_compute_offset(pos_, size_, data, len, error_.get());
                if (at < 0) return -1;
                pos_ = static_cast<std::uint64_t>(at);
                return 0;
            }
            case ZIP_SOURCE_COMMIT_WRITE:
                return commit();
            case ZIP_SOURCE_ROLLBACK_WRITE:
                discard();
                return 0;
            case ZIP_SOURCE_REMOVE:
                return 0;
            default:
                zip_error_set(error_.get(), ZIP_ER_OPNOTSUPP, 0);
                return -1;
        }
    }

  private:
    // Reads errno, so it has to come straight after the call that failed.
    zip_int64_t fail(int code) {
        zip_error_set(error_.get(), code, errno);
        return -1;
    }

    zip_int64_t begin() {
        // A new file gets the usual permissions, the umask applied.
        for (int attempt = 0; !fd_; ++attempt) {
            // A taken name is answered with EEXIST and a fresh one is tried, up to 101 names in
            // all; a different error ends the attempts at once.
            std::string temp = temporary_name(name_);
            fd_.reset(files_.create_at(folder_, temp.c_str(), 0666));
            if (fd_) {
                // Kept only once the file has been made here, so that discard does not remove a
                // file someone else created.
                temp_ = std::move(temp);
            } else if (errno != EEXIST || attempt == 100) {
                return fail(ZIP_ER_TMPOPEN);
            }
        }
        buffer_.reserve(buffer_bytes);
        pos_ = size_ = 0;
        return 0;
    }

    // Example: with 1,000,000 bytes held from offset 0, adding 100,000 would pass 1,048,576, so
    // the held bytes are written at 0 and the buffer starts again at 1,000,000. A chunk of a full
    // buffer's size or more skips the buffer.
    zip_int64_t write(const char* data, zip_uint64_t len) {
        if (!buffer_.empty() && pos_ != buffer_start_ + buffer_.size()) {
            if (!flush()) return -1;
        }
        if (buffer_.empty()) buffer_start_ = pos_;
        if (buffer_.size() + len > buffer_bytes) {
            if (!flush()) return -1;
            buffer_start_ = pos_;
            if (len >= buffer_bytes) {
                if (!write_at(data, len, pos_)) return -1;
                pos_ += len;
                // Writing over earlier bytes after a seek back must not shrink the size.
                size_ = std::max(size_, pos_);
                return static_cast<zip_int64_t>(len);
            }
        }
        buffer_.insert(buffer_.end(), data, data + len);
        pos_ += len;
        size_ = std::max(size_, pos_);
        return static_cast<zip_int64_t>(len);
    }

    // A write may take fewer bytes than asked, so the loop goes on from where it stopped. The
    // offset is passed with each call, and no file position is relied on.
    bool write_at(const char* data, std::size_t len, std::uint64_t at) {
        while (len > 0) {
            const ssize_t n = files_.write_at(fd_.get(), data, len, static_cast<off_t>(at));
            if (n < 0) {
                if (errno == EINTR) continue;
                fail(ZIP_ER_WRITE);
                return false;
            }
            data += n;
            len -= static_cast<std::size_t>(n);
            at += static_cast<std::uint64_t>(n);
        }
        return true;
    }

    bool flush() {
        if (buffer_.empty()) return true;
        const bool ok = write_at(buffer_.data(), buffer_.size(), buffer_start_);
        // Emptied after a failure too, so a later call does not write the same bytes again.
        buffer_.clear();
        return ok;
    }

    // A failing step leaves `temp_` set, so the later discard removes the temporary file. The
    // descriptor is released before it is closed, so its owner does not close it a second time.
    zip_int64_t commit() {
        if (!flush()) return -1;
        // Closing reports a write that only failed when the data left (on a network folder).
        if (::close(fd_.release()) != 0) return fail(ZIP_ER_WRITE);
        if (files_.rename_at(folder_, temp_.c_str(), name_.c_str()) != 0) {
            return fail(ZIP_ER_RENAME);
        }
        // The file now bears its final name, and discard has nothing left to remove.
        temp_.clear();
        return 0;
    }

    // Drops whatever was written; `name` is not touched.
    void discard() noexcept {
        // After a successful commit the descriptor and the temporary name are already empty, so no
        // file is touched.
        fd_.reset();
        if (!temp_.empty()) files_.remove_at(folder_, temp_.c_str());
        temp_.clear();
        buffer_.clear();
    }

    file_operations& files_;
    int folder_;
    std::string name_;
    std::string temp_;
    unique_fd fd_;
    std::vector<char> buffer_;
    // The file offset of the buffer's first byte; it has a meaning only while the buffer holds
    // something.
    std::uint64_t buffer_start_ = 0;
    std::uint64_t pos_ = 0;
    std::uint64_t size_ = 0;
    zip_error_owner error_;
};

}  // namespace

zip_source_t* create_output_file_source(file_operations& files, int folder, std::string name,
                                        zip_error_t* error) {
    return create_function_source(std::make_unique<output_file>(files, folder, std::move(name)),
                                  error);
}

}  // namespace quirelane::document
