#include "document/package/block_deflater.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>

namespace quirelane::document {
namespace {

constexpr std::size_t kib = 1024;

// Bytes that deflate cannot shrink.
std::string noise(std::size_t size, unsigned seed = 1) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xff);
    return bytes;
}

// Text much like a main part's, which deflate shrinks well.
std::string text(std::size_t size) {
    std::string bytes;
    for (int i = 0; bytes.size() < size; ++i) {
        bytes += "<w:p><w:r><w:t>Paragraph " + std::to_string(i) + " of the text</w:t></w:r></w:p>";
    }
    bytes.resize(size);
    return bytes;
}

// Inflates a raw deflate stream; fails the test unless the stream ends exactly where its bytes
// do.
std::string inflate_raw(const std::string& deflated) {
    z_stream z{};
    EXPECT_EQ(inflateInit2(&z, -MAX_WBITS), Z_OK);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(deflated.data()));
    z.avail_in = static_cast<uInt>(deflated.size());
    std::string out;
    int rc = Z_OK;
    while (rc == Z_OK) {
        char buffer[64 * kib];
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        rc = inflate(&z, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - z.avail_out);
    }
    EXPECT_EQ(rc, Z_STREAM_END) << z.msg;
    EXPECT_EQ(z.avail_in, 0u) << "bytes after the end of the stream";
    inflateEnd(&z);
    return out;
}

std::uint32_t one_shot_crc(const std::string& bytes) {
    return static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// Deflates `bytes` given in pieces of `piece` bytes.
std::string deflate_in_pieces(block_deflater& deflater, const std::string& bytes,
                              std::size_t piece) {
    std::string out;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        deflater.add(std::string_view(bytes).substr(at, piece), out);
    }
    deflater.finish(out);
    return out;
}

struct round_trip_case {
    const char* name;
    std::string bytes;
    std::size_t block_bytes;
    std::size_t piece;
    std::size_t helpers;
};

// Whatever the size against the blocks, the pieces and the threads, the blocks joined are one
// raw deflate stream of exactly the bytes given, and the CRC made of the blocks' CRCs is the
// bytes' own.
TEST(block_deflater, inflates_to_the_bytes_given_with_their_crc) {
    const std::size_t block = 64 * kib;
    const std::vector<round_trip_case> cases = {
        {"empty", "", block, 1, 1},
        {"one byte", "x", block, 1, 1},
        {"one byte short of a block", text(block - 1), block, 4 * kib, 1},
        {"one block exactly", text(block), block, block, 1},
        {"one byte over a block", text(block + 1), block, 1000, 1},
        {"three blocks exactly", text(3 * block), block, 7 * kib, 1},
        {"three blocks and a byte", text(3 * block + 1), block, 3 * block + 1, 1},
        {"incompressible, over several blocks", noise(5 * block / 2), block, 10 * kib, 1},
        {"text and noise in turn", text(100 * kib) + noise(100 * kib) + text(100 * kib), block,
         33 * kib, 1},
        {"blocks smaller than the window", text(200 * kib), 5 * kib, 3 * kib, 1},
        {"on the calling thread alone", text(5 * block), block, 16 * kib, 0},
        {"with three helpers", text(9 * block) + noise(block), block, 16 * kib, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        block_deflater deflater(6, c.block_bytes, c.helpers);
        const std::string deflated = deflate_in_pieces(deflater, c.bytes, c.piece);
        EXPECT_EQ(inflate_raw(deflated), c.bytes);
        EXPECT_EQ(deflater.crc(), one_shot_crc(c.bytes));
        EXPECT_EQ(deflater.size(), c.bytes.size());
    }
}

// Each block reaches back into the bytes before it: noise that repeats every 12 KiB, in blocks
// of 8 KiB, shrinks to almost nothing, as in one stream, although no block repeats itself.
TEST(block_deflater, primes_each_block_with_the_bytes_before_it) {
    const std::string period = noise(12 * kib);
    std::string bytes;
    for (int i = 0; i < 40; ++i) bytes += period;
    block_deflater deflater(6, 8 * kib, 1);
    const std::string deflated = deflate_in_pieces(deflater, bytes, 20 * kib);
    EXPECT_EQ(inflate_raw(deflated), bytes);
    EXPECT_LT(deflated.size(), period.size() + bytes.size() / 50);
}

// About as small as zlib's own stream at the same level: the sync flushes and the matches cut
// at the blocks' edges cost well under a percent.
TEST(block_deflater, is_about_as_small_as_one_stream) {
    const std::string bytes = text(2048 * kib);
    block_deflater deflater(6, 256 * kib, 1);
    const std::string deflated = deflate_in_pieces(deflater, bytes, 64 * kib);
    uLongf one_stream_size = compressBound(static_cast<uLong>(bytes.size()));
    std::string one_stream(one_stream_size, '\0');
    ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(one_stream.data()), &one_stream_size,
                        reinterpret_cast<const Bytef*>(bytes.data()),
                        static_cast<uLong>(bytes.size()), 6),
              Z_OK);
    EXPECT_LT(static_cast<double>(deflated.size()), 1.01 * static_cast<double>(one_stream_size));
}

// A destroyed deflater that was never finished (its writer failed) leaves at once, its helpers
// joined.
TEST(block_deflater, can_be_left_unfinished) {
    std::string out;
    {
        block_deflater deflater(6, 16 * kib, 2);
        deflater.add(text(200 * kib), out);
    }
    EXPECT_FALSE(out.empty());
}

}  // namespace
}  // namespace quirelane::document
