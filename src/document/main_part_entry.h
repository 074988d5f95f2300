#pragma once

#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "document/function_source.h"
#include "document/xml_parser.h"

namespace quirelane::document {

// The state of a libzip source of a rewritten main part, whose bytes come from `pieces` as
// they are made. A main part of up to `one_call_bytes` is gathered whole and deflated in one
// call, faster than a stream (libdeflate, at `level`), and handed to libzip already deflated,
// with its CRC and sizes; a larger one is handed over as it comes, for libzip to deflate as a
// stream (zlib). What `pieces` throws is kept in `failure` for the caller, since it cannot cross
// libzip. The entry is to be added with ZIP_CM_DEFLATE at `level`.
class main_part_entry : public function_source_state {
  public:
    main_part_entry(const piece_source& pieces, std::exception_ptr& failure, int level,
                    std::size_t one_call_bytes);

    zip_int64_t handle(void* data, zip_uint64_t len, zip_source_cmd_t cmd);

  private:
    // Gathers the pieces until they end or pass the bound, and deflates them when they ended.
    bool gather();
    zip_int64_t stat(void* data, zip_uint64_t len);
    zip_int64_t read(char* out, zip_uint64_t len);
    zip_int64_t fail();

    const piece_source& pieces_;
    std::exception_ptr& failure_;
    const int level_;
    const std::size_t one_call_bytes_;
    bool gathered_ = false;
    bool deflated_ = false;  // `held_` holds the whole part deflated
    std::string held_;       // gathered bytes not yet read, or the part deflated
    std::size_t held_at_ = 0;
    zip_uint64_t size_ = 0;  // inflated, when deflated here
    std::uint32_t crc_ = 0;
    std::string_view piece_;
    std::size_t at_ = 0;
    bool ended_ = false;
};

}  // namespace quirelane::document
