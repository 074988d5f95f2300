#pragma once

#include <sys/types.h>

#include <cstddef>

#include "document/package/named_file.h"

namespace quirelane::document {

// The file-system calls that writing a part makes, behind one seam: a part's folder is opened,
// its temporary file created, written, and linked or renamed into place or removed, all through
// here, relative to the open folder. Each call fails with -1 and errno set. The defaults are the
// real file system, one file for each system's own calls (file_operations_posix.cpp, with
// file_operations_linux.cpp or file_operations_portable.cpp for files without a name, and
// file_operations_win32.cpp); a test derives from this class and fails the call it chooses.
// Calls may come from any thread that writes parts.
class file_operations {
  public:
    virtual ~file_operations() = default;

    // A descriptor of the folder `path` names, that names are resolved in. Paths and names are
    // UTF-8 (on Linux and macOS, the bytes of the name as they are).
    virtual int open_folder(const char* path);
    // The folder `path` names now, for a later part than the one the folder `open` (of the
    // identity `identity`, a descriptor of open_folder's) was opened for: `open` itself while
    // `path` still names that folder (one stat on POSIX systems), else a new descriptor of the
    // folder it names, as open_folder opens it; -1 with errno set when it names none. Windows
    // opens the folder anew every time.
    virtual int reopen_folder(const char* path, int open, const file_identity& identity);
    // A new file in `folder` without a name, open for writing (with permissions `mode` on POSIX
    // systems), which disappears with its descriptor unless it is linked. Fails (EOPNOTSUPP,
    // EISDIR, EINVAL) where the file system cannot make one, and always with EOPNOTSUPP in the
    // portable build (every system but Linux, or QUIRELANE_PORTABLE_FILES).
    virtual int create_unnamed(int folder, mode_t mode);
    // A new file `name` in `folder`, open for writing (with permissions `mode` on POSIX
    // systems); fails with EEXIST when anything has that name already.
    virtual int create_at(int folder, const char* name, mode_t mode);
    // Writes up to `length` bytes of `data` at `offset` in `fd`; the number written.
    virtual ssize_t write_at(int fd, const void* data, std::size_t length, off_t offset);
    // Gives the unnamed file `fd` the name `name` in `folder`; fails with EEXIST when
    // the name is taken. Only called for a file create_unnamed made.
    virtual int link_at(int fd, int folder, const char* name);
    // Gives the file `from` in `folder` the name `to` there, replacing a file of that name in
    // one step.
    virtual int rename_at(int folder, const char* from, const char* to);
    // Removes the file `name` from `folder`.
    virtual int remove_at(int folder, const char* name);
};

// The real file system; lives as long as the program.
file_operations& system_file_operations();

// Removes the file `name` from `folder`, as remove_at does, safely from a signal handler.
int remove_file_at(int folder, const char* name) noexcept;

}  // namespace quirelane::document
