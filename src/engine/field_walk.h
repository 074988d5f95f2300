#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quirelane::engine {

// What an element is to the complex fields of the body's main story.
enum class field_piece {
    other,
    paragraph,  // w:p
    run,        // w:r
    begin,      // w:fldChar of each w:fldCharType
    separate,
    end,
    instruction,  // w:instrText, w:delInstrText
};

// An element as the walk meets it: its piece and, for a paragraph, its number among the
// paragraphs of the main story.
struct field_step {
    field_piece piece = field_piece::other;
    std::size_t paragraph = 0;
};

// Walks the body's elements in document order as both passes meet them, so that the paragraph
// the first pass numbers n is the n-th paragraph of the second. Only the main story counts: a
// text box (w:txbxContent) holds a story of its own, whose fields begin and end inside it, and
// mc:AlternateContent holds its content twice, for readers of different markup; nothing inside
// either is a piece.
class field_walk {
  public:
    explicit field_walk(std::string main_namespace = {}) : ns_(std::move(main_namespace)) {}

    // Whether an element named `local_name` can matter to the walk, in whatever namespace:
    // when it cannot, start() needs no namespace.
    static bool may_matter(std::string_view local_name);

    // An element starts; `field_char_type` is the w:fldCharType of a w:fldChar.
    field_step start(std::string_view local_name, std::string_view ns,
                     std::optional<std::string_view> field_char_type = std::nullopt);
    // The element started last and not yet ended ends: the number of the main story's paragraph
    // that ends, if it is one.
    std::optional<std::size_t> end();

  private:
    std::string ns_;
    int depth_ = 0;
    int outside_ = -1;  // the depth of the text box or alternatives the walk is inside, if any
    std::size_t paragraphs_ = 0;
    // The main story's paragraphs open now, by depth, innermost last.
    struct story_paragraph {
        int depth = 0;
        std::size_t number = 0;
    };
    std::vector<story_paragraph> open_;
};

}  // namespace quirelane::engine
