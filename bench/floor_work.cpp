/*
 * Performs the plain file and compression work that serves as the yardstick. The two inflating
 * functions share one streaming reader and differ in what they do with each chunk; the two writing
 * functions share one loop that finishes partial writes. Data moves through fixed-size buffers, so
 * memory use does not grow with the size of a file or entry. Errors are thrown, and the handles
 * close themselves on the way out.
 */
#include "floor_work.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <functional>
#include <stdexcept>

#include "document/c_handles.h"

namespace quirelane::bench {
namespace {

constexpr std::size_t chunk_size = 1 << 20;

[[noreturn]] void fail_errno(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

// Closes a file descriptor when it ends.
class file_descriptor {
  public:
    // Takes ownership of the descriptor. A negative one is accepted so that callers can test get()
    // after construction, and it is not closed.
    explicit file_descriptor(int fd) : fd_(fd) {}
    ~file_descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same descriptor number a second time, perhaps after it had been
    // reused.
    file_descriptor(const file_descriptor&) = delete;
    file_descriptor& operator=(const file_descriptor&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

// A write may accept fewer bytes than offered, so the loop moves on by what was taken: if
// 1,000,000 of 1,048,576 bytes go out, the next call offers 48,576.
void write_all(int fd, const char* data, std::size_t size, const std::filesystem::path& path) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            // Nothing was written in this case, so the same range is offered again.
            if (errno == EINTR) continue;
            fail_errno("cannot write " + path.string());
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

// Streams the inflated bytes of an entry through `sink` in chunks.
void inflate_to(const std::filesystem::path& archive, const std::string& entry,
                const std::function<void(const char*, std::size_t)>& sink) {
    int code = 0;
    document::zip_ptr zip(zip_open(archive.c_str(), ZIP_RDONLY, &code));
    if (!zip) throw std::runtime_error("cannot open " + archive.string());
    // Declared after the archive, so it is closed before the archive it reads from.
    document::zip_file_ptr file(zip_fopen(zip.get(), entry.c_str(), 0));
    if (!file) throw std::runtime_error("cannot read " + entry);
    // The buffer is reused for each read, so a sink must finish with the bytes before it returns.
    std::vector<char> chunk(64 * 1024);
    for (;;) {
        const zip_int64_t n = zip_fread(file.get(), chunk.data(), chunk.size());
        if (n < 0) throw std::runtime_error("cannot inflate " + entry);
        if (n == 0) break;
        sink(chunk.data(), static_cast<std::size_t>(n));
    }
}

}  // namespace

void copy_file_n_times(const std::filesystem::path& source, const std::filesystem::path& folder,
                       int copies) {
    std::vector<char> buffer(chunk_size);
    for (int i = 1; i <= copies; ++i) {
        // Reopening the source for each copy starts reading at its beginning again.
        file_descriptor in(::open(source.c_str(), O_RDONLY));
        if (in.get() < 0) fail_errno("cannot open " + source.string());
        const std::filesystem::path target = folder / ("copy-" + std::to_string(i) + ".docx");
        file_descriptor out(::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644));
        if (out.get() < 0) fail_errno("cannot create " + target.string());
        for (;;) {
            const ssize_t n = ::read(in.get(), buffer.data(), buffer.size());
            if (n < 0) {
                if (errno == EINTR) continue;
                fail_errno("cannot read " + source.string());
            }
            if (n == 0) break;
            write_all(out.get(), buffer.data(), static_cast<std::size_t>(n), target);
        }
    }
}

std::uint64_t inflate_entry(const std::filesystem::path& archive, const std::string& entry) {
    std::uint64_t total = 0;
    // The sink only counts, so the cost is that of inflating and reading the archive.
    inflate_to(archive, entry, [&](const char*, std::size_t n) { total += n; });
    return total;
}

std::uint64_t inflate_and_deflate_entry(const std::filesystem::path& archive,
                                        const std::string& entry, int level) {
    // Zeroing matters: null allocator fields make zlib use its own, and deflateInit2 reads them.
    z_stream z{};
    // Raw deflate with the window and memory level libzip uses for its entries.
    if (deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, MAX_MEM_LEVEL, Z_DEFAULT_STRATEGY) !=
        Z_OK) {
        throw std::runtime_error("deflateInit2 failed");
    }
    std::vector<unsigned char> out(chunk_size);
    std::uint64_t deflated = 0;
    // Feeds one piece of input and calls deflate until it leaves room in the output buffer. A
    // completely full buffer may mean that more output is waiting. Each pass overwrites the last
    // one's output, because only its length is kept.
    auto pump = [&](const char* data, std::size_t size, int flush) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        z.avail_in = static_cast<uInt>(size);
        do {
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            deflate(&z, flush);
            deflated += out.size() - z.avail_out;
        } while (z.avail_out == 0);
    };
    try {
        inflate_to(archive, entry,
                   [&](const char* data, std::size_t n) { pump(data, n, Z_NO_FLUSH); });
        // zlib holds back data between calls. Finishing without new input brings out that rest and
        // the end of the stream, which the total would otherwise miss.
        pump(nullptr, 0, Z_FINISH);
    } catch (...) {
        // z_stream has no destructor, so zlib's memory is released by hand before the exception
        // goes on.
        deflateEnd(&z);
        throw;
    }
    deflateEnd(&z);
    return deflated;
}

void write_files(const std::filesystem::path& folder, const std::vector<std::uintmax_t>& sizes) {
    const std::vector<char> buffer(chunk_size, 'x');
    int i = 0;
    // The size is a copy, so counting it down leaves the caller's list unchanged. A size of zero
    // still creates an empty file.
    for (std::uintmax_t size : sizes) {
        const std::filesystem::path target = folder / ("file-" + std::to_string(++i) + ".docx");
        file_descriptor out(::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644));
        if (out.get() < 0) fail_errno("cannot create " + target.string());
        while (size > 0) {
            // The minimum is taken in the wide type before narrowing. A file of 2,500,000 bytes is
            // written as 1,048,576, 1,048,576 and 402,848.
            const std::size_t n =
                static_cast<std::size_t>(std::min<std::uintmax_t>(size, chunk_size));
            write_all(out.get(), buffer.data(), n, target);
            size -= n;
        }
    }
}

}  // namespace quirelane::bench
