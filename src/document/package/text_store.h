#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "document/limits.h"

namespace quirelane::document {

// Texts kept to be given back later by their place, in memory while they are small and in an
// unnamed temporary file once they grow past a bound, so that a large part kept child by child
// (a notes part of hundreds of megabytes) does not stay in memory. Filled by one thread, then
// sealed; read by any number at once.
class text_store {
  public:
    explicit text_store(std::uint64_t memory_bound = 8 * limits::mib);

    struct place {
        std::uint64_t offset = 0;
        std::size_t size = 0;
    };
    // Texts added one after another follow each other: together they read as one. Throws
    // quirelane::error when the temporary file cannot be made or written.
    place add(std::string_view text);
    // Ends the filling: the texts added can be read from then on. Throws quirelane::error when
    // the temporary file cannot be written.
    void seal();
    // Appends a text to `out`. Throws quirelane::error when the temporary file cannot be read.
    void append_to(std::string& out, place where) const;
    std::string text(place where) const;

  private:
    struct file_closer {
        void operator()(std::FILE* f) const noexcept { std::fclose(f); }
    };
    std::uint64_t memory_bound_;
    std::string memory_;
    std::unique_ptr<std::FILE, file_closer> file_;
    std::uint64_t size_ = 0;
};

}  // namespace quirelane::document
