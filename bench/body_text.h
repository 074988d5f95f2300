#pragma once

#include <cstdint>
#include <string>

namespace quirelane::bench {

// Generates WordprocessingML body elements from a fixed seed, so that the same calls always
// give the same text.
class body_text {
  public:
    explicit body_text(std::uint64_t seed) : state_(seed) {}

    // A Heading 1 paragraph titled "Chapter <number>" and a few words.
    std::string heading(int number);

    // A Heading 1 paragraph of `runs` runs of `words_per_run` words each.
    std::string long_heading(int runs, int words_per_run);

    // A letter's closing paragraph "Letter <number>" and a few words, which ends a section of
    // its own that starts on a new page, with the page setup a word processor writes.
    std::string section_end(int number);

    // A paragraph of 38 words in plain, bold and italic runs.
    std::string paragraph();

    // A table of two rows of three cells, each holding a short paragraph.
    std::string table();

  private:
    std::uint64_t next();
    void append_words(std::string& out, int count);

    std::uint64_t state_;
};

}  // namespace quirelane::bench
