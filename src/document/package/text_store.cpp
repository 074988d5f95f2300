#include "document/package/text_store.h"

#include <cerrno>
#include <cstring>

#include "document/error.h"
#include "document/package/file_io.h"

namespace quirelane::document {
namespace {

[[noreturn]] void fail(const char* what) {
    throw error(std::string("cannot keep a part's text in a temporary file: ") + what + ": " +
                std::strerror(errno));
}

}  // namespace

text_store::text_store(std::uint64_t memory_bound) : memory_bound_(memory_bound) {}

text_store::place text_store::add(std::string_view text) {
    const place where{size_, text.size()};
    if (!file_ && memory_.size() + text.size() > memory_bound_) {
        file_.reset(temporary_file());
        if (!file_) fail("making it");
        if (std::fwrite(memory_.data(), 1, memory_.size(), file_.get()) != memory_.size()) {
            fail("writing it");
        }
        std::string().swap(memory_);
    }
    if (file_) {
        if (std::fwrite(text.data(), 1, text.size(), file_.get()) != text.size()) {
            fail("writing it");
        }
    } else {
        memory_.append(text);
    }
    size_ += text.size();
    return where;
}

void text_store::append_to(std::string& out, place where) const {
    if (!file_) {
        out.append(memory_, static_cast<std::size_t>(where.offset), where.size);
        return;
    }
    const std::size_t at = out.size();
    out.resize(at + where.size);
    std::size_t done = 0;
    while (done < where.size) {
        const long long n = read_at_offset(fileno(file_.get()), out.data() + at + done,
                                           where.size - done, where.offset + done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            out.resize(at);
            fail("reading it");
        }
        done += static_cast<std::size_t>(n);
    }
}

void text_store::seal() {
    if (file_ && std::fflush(file_.get()) != 0) fail("writing it");
}

std::string text_store::text(place where) const {
    std::string out;
    append_to(out, where);
    return out;
}

}  // namespace quirelane::document
