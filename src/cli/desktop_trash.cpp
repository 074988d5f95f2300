#include "cli/desktop_trash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <system_error>

#include "document/c_handles.h"
#include "document/error.h"

namespace quirelane::cli {
namespace {

namespace fs = std::filesystem;

fs::path default_home_trash() {
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && data[0] == '/') {
        return fs::path(data) / "Trash";
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') throw error("cannot find the trash: HOME is not set");
    return fs::path(home) / ".local/share/Trash";
}

[[noreturn]] void fail(const std::string& what, int code) {
    throw error(what + ": " + std::strerror(code));
}

// The path as the record gives it: every byte but unreserved ones and "/" %-escaped.
std::string escaped_path(const std::string& path) {
    std::string out;
    for (const unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

std::string local_time_now() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

dev_t device_of(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) fail("cannot read " + path.string(), errno);
    return st.st_dev;
}

// The top of the file system that holds `folder`: the last folder up from it on its device.
fs::path top_of(const fs::path& folder) {
    const dev_t device = device_of(folder);
    fs::path top = folder;
    while (top.has_relative_path()) {
        const fs::path up = top.parent_path();
        if (device_of(up) != device) break;
        top = up;
    }
    return top;
}

void make_folder(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) throw error("cannot make the trash folder " + folder.string() + ": " + ec.message());
    ::chmod(folder.c_str(), 0700);
}

// The trash for files on the device of `folder`.
fs::path trash_for(const fs::path& folder, const fs::path& home_trash) {
    make_folder(home_trash);
    if (device_of(home_trash) == device_of(folder)) return home_trash;
    return top_of(folder) / (".Trash-" + std::to_string(::getuid()));
}

}  // namespace

desktop_trash::desktop_trash(fs::path home_trash) : home_trash_(std::move(home_trash)) {}

void desktop_trash::move_to_trash(const fs::path& file) {
    const fs::path source = fs::absolute(file).lexically_normal();
    const fs::path trash =
        trash_for(source.parent_path(), home_trash_.empty() ? default_home_trash() : home_trash_);
    make_folder(trash / "files");
    make_folder(trash / "info");
    // The record is made first, under a name no other holds, and claims the name in files/.
    const std::string name = source.filename().string();
    const std::string record = "[Trash Info]\nPath=" + escaped_path(source.string()) +
                               "\nDeletionDate=" + local_time_now() + "\n";
    for (int n = 1; n < 10000; ++n) {
        const std::string taken = n == 1 ? name : name + "." + std::to_string(n);
        const fs::path info = trash / "info" / (taken + ".trashinfo");
        document::unique_fd fd(::open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (!fd) {
            if (errno == EEXIST) continue;
            fail("cannot write " + info.string(), errno);
        }
        const ssize_t written = ::write(fd.get(), record.data(), record.size());
        const int write_error = errno;
        fd.reset();
        const fs::path target = trash / "files" / taken;
        if (written != static_cast<ssize_t>(record.size())) {
            ::unlink(info.c_str());
            fail("cannot write " + info.string(), written < 0 ? write_error : ENOSPC);
        }
        if (::access(target.c_str(), F_OK) == 0) {
            ::unlink(info.c_str());
            continue;
        }
        if (::rename(source.c_str(), target.c_str()) != 0) {
            const int code = errno;
            ::unlink(info.c_str());
            fail("cannot move " + source.string() + " to the trash", code);
        }
        return;
    }
    throw error("cannot move " + source.string() + " to the trash: too many of its name there");
}

}  // namespace quirelane::cli
