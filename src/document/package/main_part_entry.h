#pragma once

#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "document/package/block_deflater.h"
#include "document/package/function_source.h"
#include "document/piece_source.h"

namespace quirelane::document {

// How a rewritten main part is deflated: at `level`; whole, in one call, up to
// `one_call_bytes`; above that in blocks of `block_bytes`, with `helpers` threads beside the
// writing one.
struct main_part_deflation {
    int level = 6;
    std::size_t one_call_bytes = 0;
    std::size_t block_bytes = 0;
    std::size_t helpers = 0;
};

// The state of a libzip source of a rewritten main part, whose bytes come from `pieces` as
// they are made, handed to libzip already deflated. A main part of up to `one_call_bytes` is
// gathered whole and deflated in one call (libdeflate), faster than a stream, and its CRC and
// sizes are known before libzip reads it; a larger one is deflated as it comes, in blocks on
// several threads (block_deflater), and its CRC and sizes are told once it is read. What
// `pieces` throws is kept in `failure` for the caller, since it cannot cross libzip. The entry
// is to be added with ZIP_CM_DEFLATE at the same level.
class main_part_entry : public function_source_state {
  public:
    main_part_entry(const piece_source& pieces, std::exception_ptr& failure,
                    const main_part_deflation& deflation);

    zip_int64_t handle(void* data, zip_uint64_t len, zip_source_cmd_t cmd);

  private:
    // Gathers the pieces until they end or pass the bound; deflates them when they ended, and
    // starts the blocks when they did not.
    void gather();
    // Deflates the next bytes of a large part into `held_`, which is empty; the last call
    // completes it.
    void deflate_more();
    zip_int64_t stat(void* data, zip_uint64_t len);
    zip_int64_t read(char* out, zip_uint64_t len);
    zip_int64_t fail();

    const piece_source& pieces_;
    std::exception_ptr& failure_;
    const main_part_deflation deflation_;
    bool gathered_ = false;
    std::string gathered_bytes_;              // a large part's first bytes, until deflated
    std::unique_ptr<block_deflater> blocks_;  // a large part's deflater
    bool complete_ = false;                   // every deflated byte is in `held_` or read
    std::string held_;                        // deflated bytes not yet read
    std::size_t held_at_ = 0;
    zip_uint64_t size_ = 0;  // inflated, once complete
    zip_uint64_t deflated_size_ = 0;
    std::uint32_t crc_ = 0;
};

}  // namespace quirelane::document
