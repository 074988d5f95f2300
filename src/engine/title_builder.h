#pragma once

#include <unicode/umachine.h>

#include <string>
#include <string_view>
#include <vector>

namespace quirelane::engine {

// clean_title of a text that arrives in pieces, keeping only what can still change the name:
// the words kept so far (at most 40 code points of them) and the word being read (at most 80),
// whatever the length of the text. Once the name has its 40 code points, the rest is not
// looked at.
class title_builder {
  public:
    // Adds the next piece of the text (UTF-8; a character may be split between pieces).
    void add(std::string_view piece);

    // Whether anything but Unicode white space has been added.
    bool has_text() const { return has_text_; }

    // clean_title of all that has been added.
    std::string name() const;

  private:
    void add_code_point(UChar32 c);
    void end_word();

    // A word longer than this cannot repeat a kept one, which are shorter than 40 code points
    // and at most double in length when lowered.
    static constexpr std::size_t longest_repeat = 80;

    bool has_text_ = false;
    bool complete_ = false;  // the name has its 40 code points
    std::string partial_;    // the bytes of a character split between pieces
    std::vector<UChar32> joined_;
    std::vector<std::string> kept_lower_;
    std::vector<UChar32> word_;
};

}  // namespace quirelane::engine
