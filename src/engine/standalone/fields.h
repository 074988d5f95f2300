#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/xml/child_stream.h"
#include "engine/standalone/body_walk.h"

namespace quirelane::engine::standalone {

// The words of a field instruction, quotes taken off: a quoted text is one word.
std::vector<std::string> instruction_words(std::string_view instruction);

// The bookmark a cross-reference field (REF, PAGEREF, NOTEREF) shows something of.
std::optional<std::string> referenced_bookmark(std::string_view instruction);

// The bookmark a hyperlink field within the document (HYPERLINK \l "name", no file named)
// leads to.
std::optional<std::string> linked_bookmark(std::string_view instruction);

// A hyperlink field's instruction led to the bookmark's place in another file: the file named
// right after the keyword, every switch kept as it stands; nothing for a file name a field
// cannot quote as it stands (one holding a quote or a backslash).
std::optional<std::string> instruction_to_file(std::string_view instruction,
                                               const std::string& file);

// A caption sequence field's instruction: SEQ, its identifier and its switches.
struct sequence_field {
    std::string identifier;
    std::optional<int> reset;          // \r N
    bool repeat = false;               // \c
    std::optional<int> heading_level;  // \s N: numbered again after each heading of level N
};
std::optional<sequence_field> parse_sequence(std::string_view instruction);

// Reads fields' instructions as the first pass streams them, and tells each field once its
// instruction is whole: a w:fldSimple at once, a complex field at its separating or ending
// w:fldChar, its instruction the text of the w:instrText between.
class field_reader {
  public:
    using complete =
        std::function<void(std::string_view instruction, bool nested, const walk_step& step)>;
    explicit field_reader(complete on_complete) : on_complete_(std::move(on_complete)) {}

    // Every element of the main namespace at its start; `value` gives its attributes there.
    void start(int depth, std::string_view local_name, const document::sax_attributes& attributes,
               std::string_view ns, const walk_step& step);
    void end(int depth);
    void text(int depth, std::string_view text);

    // The complex fields begun and not yet ended.
    std::size_t open_fields() const { return open_.size(); }

  private:
    struct open {
        walk_step step;
        std::string instruction;
        bool instruction_done = false;
        bool nested = false;
    };
    complete on_complete_;
    std::vector<open> open_;      // innermost last
    int instruction_depth_ = -1;  // of the w:instrText being read
};

}  // namespace quirelane::engine::standalone
