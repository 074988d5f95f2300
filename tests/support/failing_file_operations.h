#pragma once

#include <unistd.h>

#include <cerrno>

#include "document/package/file_operations.h"

namespace quirelane::test {

// The real file system, but for one call: the first call of a kind made while writing part
// `part` (counted from 1, by the folder look-ups that begin each part: the folder opened for the
// first, and looked at again or opened anew for every later one) fails with `error`;
// `call::open_folder` fails either look-up.
class failing_file_operations : public document::file_operations {
  public:
    enum class call { open_folder, create, write, link, rename };

    failing_file_operations(call which, int part, int error)
        : which_(which), part_(part), error_(error) {}

    int open_folder(const char* path) override {
        ++parts_begun_;
        if (fails(call::open_folder)) return -1;
        return file_operations::open_folder(path);
    }
    int reopen_folder(const char* path, int open,
                      const document::file_identity& identity) override {
        ++parts_begun_;
        if (fails(call::open_folder)) return -1;
        return file_operations::reopen_folder(path, open, identity);
    }
    // A create fails on the call that makes the part's file: the unnamed one, or the hidden
    // one where no unnamed file can be made.
    int create_unnamed(int folder, mode_t mode) override {
        const int fd = file_operations::create_unnamed(folder, mode);
        if (fd < 0 || !fails(call::create)) return fd;
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    int create_at(int folder, const char* name, mode_t mode) override {
        if (fails(call::create)) return -1;
        return file_operations::create_at(folder, name, mode);
    }
    ssize_t write_at(int fd, const void* data, std::size_t length, off_t offset) override {
        if (fails(call::write)) return -1;
        return file_operations::write_at(fd, data, length, offset);
    }
    int link_at(int fd, int folder, const char* name) override {
        if (fails(call::link)) return -1;
        return file_operations::link_at(fd, folder, name);
    }
    int rename_at(int folder, const char* from, const char* to) override {
        if (fails(call::rename)) return -1;
        return file_operations::rename_at(folder, from, to);
    }

    // Whether the chosen call has failed.
    bool failed() const { return failed_; }

  private:
    bool fails(call c) {
        if (failed_ || c != which_ || parts_begun_ != part_) return false;
        failed_ = true;
        errno = error_;
        return true;
    }

    call which_;
    int part_;
    int error_;
    int parts_begun_ = 0;
    bool failed_ = false;
};

}  // namespace quirelane::test
