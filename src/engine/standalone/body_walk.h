#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quirelane::engine::standalone {

// The kinds of elements that the second pass finds again by their order in the body.
enum class counted_kind : std::size_t {
    paragraph,  // w:p, at any depth
    field,      // w:fldSimple, or the w:fldChar that begins a complex field
    hyperlink,  // w:hyperlink
    marker,     // the start or end of a paired range marker (see marker_kind)
};

inline constexpr std::size_t counted_kinds = 4;
// How many elements of each kind have been counted.
using walk_counts = std::array<std::size_t, counted_kinds>;

// Where an element stands among the counted ones.
struct walk_step {
    // Its number among the elements of its kind; none when the element is not counted, or when
    // it is a copy that has no counterpart in the content it copies.
    std::optional<std::size_t> ordinal;
    // Inside a copy of content counted already: an mc:Fallback, or an mc:Choice after the first.
    bool replayed = false;
};

// Counts the elements of each kind the same way in both passes, so that what the first pass
// plans for the n-th field is done to the n-th field of the second.
//
// Markup compatibility gives some content twice: mc:AlternateContent holds it in an mc:Choice
// (for readers that know the markup, and so the one they show) and again in an mc:Fallback.
// The first branch is counted; every later branch gives its elements the numbers of the first
// branch's elements again, in the same order, and is marked replayed, so that the first pass
// counts a text box once and the second edits both of its copies alike.
class body_walk {
  public:
    explicit body_walk(std::string main_namespace);

    // An element starts. `field_char_type` is the w:fldCharType of a w:fldChar.
    walk_step start(std::string_view local_name, std::string_view ns,
                    std::optional<std::string_view> field_char_type = std::nullopt);
    void end();

    // The counts so far; between two body elements, all a walk holds.
    const walk_counts& counted() const { return counts_; }
    // Goes on past a body element that is not walked, which holds `added` of each kind.
    void pass(const walk_counts& added);

  private:
    using counts = walk_counts;

    // An open mc:AlternateContent.
    struct alternatives {
        int depth = 0;
        counts at_start{};
        std::optional<counts> after_first;  // once its first branch has ended
        int branch_depth = -1;              // of the branch open now, if any
        bool replaying = false;             // that branch is a later one
    };

    std::optional<counted_kind> kind_of(std::string_view local_name, std::string_view ns,
                                        std::optional<std::string_view> field_char_type) const;
    bool replaying() const;

    std::string ns_;
    counts counts_{};
    int depth_ = 0;
    std::vector<alternatives> open_;
};

// What each body element adds to a walk's counts, as the first pass walked them, so that the
// second pass walks on past the elements it copies without reading them: a few bytes an element.
class walk_record {
  public:
    // The next body element has been walked: the counts went from `before` to `after`.
    void add(const walk_counts& before, const walk_counts& after);
    // What body element `element` added.
    walk_counts added(std::size_t element) const;
    // The body elements recorded.
    std::size_t size() const { return small_.size(); }

  private:
    // An element that adds this many or more of a kind has its counts in large_.
    static constexpr std::uint8_t large = UINT8_MAX;
    std::vector<std::array<std::uint8_t, counted_kinds>> small_;
    std::map<std::size_t, walk_counts> large_;
};

}  // namespace quirelane::engine::standalone
