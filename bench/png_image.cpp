/*
 * Builds a PNG in memory from random scanlines, which are gathered first, wrapped in a zlib stream
 * and then framed as chunks behind the signature. Each chunk's checksum is taken from the output
 * string itself. Equal arguments give equal pixels.
 */
#include "png_image.h"

#include <zlib.h>

#include <stdexcept>
#include <string_view>

namespace quirelane::bench {
namespace {

// Most significant byte first, as PNG stores integers: 258 becomes 00 00 01 02.
void append_u32(std::string& out, std::uint32_t v) {
    out += static_cast<char>(v >> 24);
    out += static_cast<char>(v >> 16);
    out += static_cast<char>(v >> 8);
    out += static_cast<char>(v);
}

// The length counts the data alone but the checksum covers type and data, so `from` is noted after
// the length is written.
void append_chunk(std::string& out, std::string_view type, std::string_view data) {
    append_u32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t from = out.size();
    out += type;
    out += data;
    const auto* bytes = reinterpret_cast<const Bytef*>(out.data() + from);
    append_u32(out, static_cast<std::uint32_t>(
                        crc32(crc32(0, nullptr, 0), bytes, static_cast<uInt>(out.size() - from))));
}

}  // namespace

std::string noise_png(std::uint32_t width, std::uint32_t height, std::uint64_t seed) {
    // Rows of random pixels, each after filter byte 0 (none).
    std::string raw;
    raw.reserve(static_cast<std::size_t>(height) * (1 + width * 3));
    // A zero xorshift state would stay zero; setting the low bit rules that out, and makes seeds 2
    // and 3 give the same image.
    std::uint64_t s = seed | 1;
    for (std::uint32_t y = 0; y < height; ++y) {
        raw += '\0';
        for (std::uint32_t x = 0; x < width * 3; ++x) {
            s ^= s >> 12;
            s ^= s << 25;
            s ^= s >> 27;
            raw += static_cast<char>((s * 0x2545F4914F6CDD1DULL) >> 56);
        }
    }
    uLongf stored_size = compressBound(static_cast<uLong>(raw.size()));
    std::string stored(stored_size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(stored.data()), &stored_size,
                  reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()),
                  Z_NO_COMPRESSION) != Z_OK) {
        throw std::runtime_error("cannot build a PNG image");
    }
    // compress2 has replaced the upper bound in stored_size with the length it wrote, so the
    // unused tail is cut off.
    stored.resize(stored_size);

    std::string header;
    append_u32(header, width);
    append_u32(header, height);
    header += std::string_view("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, no interlace

    std::string png("\x89PNG\r\n\x1a\n", 8);
    append_chunk(png, "IHDR", header);
    append_chunk(png, "IDAT", stored);
    append_chunk(png, "IEND", {});
    return png;
}

}  // namespace quirelane::bench
