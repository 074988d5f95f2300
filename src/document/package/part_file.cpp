#include "document/package/part_file.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>

#include "document/package/temporary_names.h"

namespace quirelane::document {
namespace {

// A part up to this size is written with one call; a larger one in pieces of this size. Pieces
// of a few hundred KiB stay in the processor's caches between being gathered and written,
// which makes writing a large part several times faster than in pieces of some MiB.
constexpr std::size_t held_bytes = 256 << 10;

// A new file gets the usual permissions, the umask applied.
constexpr mode_t new_file_mode = 0666;

// A hidden name that no other writer is likely to pick: the part's own name with a random
// suffix.
std::string hidden_name(const std::string& name) {
    static constexpr char letters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937_64 random{std::random_device{}()};
    std::string suffix(6, ' ');
    for (char& c : suffix) c = letters[random() % (sizeof letters - 1)];
    return "." + name + ".part-" + suffix;
}

// Errors of O_TMPFILE that say the file system cannot make an unnamed file.
bool unnamed_unsupported(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOENT;
}

constexpr int max_name_attempts = 100;

}  // namespace

part_file::part_file(file_operations& files, folder_opener open_folder, std::string name)
    : files_(files), open_folder_(std::move(open_folder)), name_(std::move(name)) {}

part_file::~part_file() { discard(); }

bool part_file::create() {
    if (fd_) return true;
    if (folder_ < 0) {
        folder_ = open_folder_(refusal_);
        if (folder_ < 0) return false;
    }
    fd_.reset(files_.create_unnamed(folder_, new_file_mode));
    if (fd_) {
        unnamed_ = true;
        return true;
    }
    if (!unnamed_unsupported(errno)) return false;
    for (int attempt = 0; attempt < max_name_attempts; ++attempt) {
        std::string temp = hidden_name(name_);
        fd_.reset(files_.create_at(folder_, temp.c_str(), new_file_mode));
        if (fd_) {
            temp_ = std::move(temp);
            temp_slot_ = temporary_names::note(folder_, temp_.c_str());
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

bool part_file::write_at(const char* data, std::size_t length, std::uint64_t offset) {
    // What falls before the held bytes (a header rewritten once its entry is known) is written
    // through at once.
    if (!held_.empty() && offset < held_start_) {
        const std::size_t before =
            static_cast<std::size_t>(std::min(offset + length, held_start_) - offset);
        if (!write_out(data, before, offset)) return false;
        data += before;
        length -= before;
        offset += before;
        if (length == 0) return true;
    }
    if (!held_.empty() && offset > held_start_ + held_.size() && !flush()) return false;
    if (held_.empty()) held_start_ = offset;
    std::size_t at = static_cast<std::size_t>(offset - held_start_);
    if (at + length > std::max(held_.size(), held_bytes)) {
        if (!flush()) return false;
        if (length >= held_bytes) return write_out(data, length, offset);
        held_start_ = offset;
        at = 0;
    }
    // Bytes over held ones (a header rewritten) replace them; the rest are appended, without
    // first filling the room with zeros.
    const std::size_t over = std::min(length, held_.size() - at);
    if (over > 0) std::memcpy(held_.data() + at, data, over);
    held_.insert(held_.end(), data + over, data + length);
    return true;
}

bool part_file::flush() {
    if (held_.empty()) return true;
    const bool ok = write_out(held_.data(), held_.size(), held_start_);
    held_.clear();
    return ok;
}

bool part_file::write_out(const char* data, std::size_t length, std::uint64_t offset) {
    if (!create()) return false;
    while (length > 0) {
        const ssize_t n = files_.write_at(fd_.get(), data, length, static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        length -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

bool part_file::commit(const commit_check& check) {
    const auto fail = [this] {
        const int error = errno;
        discard();
        errno = error;
        return false;
    };
    if (!create() || !flush()) return fail();
    if (!unnamed_) {
        // Closing reports a write that only failed when the data left (on a network folder).
        if (::close(fd_.release()) != 0) return fail();
    }
    if (auto reason = check ? check() : std::nullopt) {
        refusal_ = std::move(*reason);
        discard();
        return false;
    }
    if (unnamed_ ? !link_into_place()
                 : files_.rename_at(folder_, temp_.c_str(), name_.c_str()) != 0) {
        return fail();
    }
    temporary_names::forget(temp_slot_);
    temp_slot_ = -1;
    temp_.clear();
    fd_.reset();
    return true;
}

// An unnamed file is linked under its name when the name is free; over a file already there
// it is linked under a hidden name first and renamed, since a link never replaces.
bool part_file::link_into_place() {
    if (files_.link_at(fd_.get(), folder_, name_.c_str()) == 0) return true;
    if (errno != EEXIST) return false;
    for (int attempt = 0; attempt < max_name_attempts; ++attempt) {
        std::string temp = hidden_name(name_);
        if (files_.link_at(fd_.get(), folder_, temp.c_str()) == 0) {
            temp_ = std::move(temp);
            temp_slot_ = temporary_names::note(folder_, temp_.c_str());
            return files_.rename_at(folder_, temp_.c_str(), name_.c_str()) == 0;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

void part_file::discard() noexcept {
    fd_.reset();
    if (!temp_.empty()) files_.remove_at(folder_, temp_.c_str());
    temporary_names::forget(temp_slot_);
    temp_slot_ = -1;
    temp_.clear();
    held_.clear();
    held_start_ = 0;
}

}  // namespace quirelane::document
