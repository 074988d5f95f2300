#pragma once

#include <libxml/tree.h>

#include <array>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/wordml/styles.h"

namespace quirelane::document {

// The number `steps` after `value` in a count, which stops at the largest int instead of
// wrapping round to negative numbers (a list may start at 2147483647).
constexpr int counted_on(int value, long long steps = 1) {
    const long long next = static_cast<long long>(value) + steps;
    return next > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                                  : static_cast<int>(next);
}

// Where a paragraph stands in a list: the list instance (w:num) and the level.
struct list_item {
    std::string num_id;
    int level = 0;
    bool operator==(const list_item&) const = default;
};

// The numbering part as it bears on counting: the abstract definitions (w:abstractNum) with
// each level's start and restart, and the list instances (w:num) with their start overrides.
class numbering_definitions {
  public:
    static constexpr int level_count = 9;

    struct level {
        int start = 0;
        // w:lvlRestart: the 1-based level after which this one starts again; absent, after any
        // level above it; 0, never.
        std::optional<int> restart_after;
        std::string style_id;  // w:pStyle: the paragraph style numbered at this level
    };
    struct abstract {
        std::string id;
        std::array<level, level_count> levels{};
    };
    struct instance {
        std::string abstract_id;
        std::map<int, int> start_overrides;  // level -> w:lvlOverride/w:startOverride
    };

    // Nothing numbered: the document has no numbering part.
    numbering_definitions() = default;

    // Reads a numbering part whose elements are in `ns`; `styles` resolve numbering style links.
    static numbering_definitions read(xmlDoc* part, std::string_view ns,
                                      const std::vector<style>& styles);

    // Reads the part one element at a time, as it streams: each child of its root in turn (an
    // abstractNum or a num in `ns`; anything else is passed over), then link_styles once.
    void add(const xmlNode* element, std::string_view ns);
    // An abstract definition that only links to a numbering style counts in the definition of
    // the list that style names.
    void link_styles(const std::vector<style>& styles);

    const instance* find_instance(std::string_view num_id) const;
    // The abstract definition a list instance counts in; nullptr when it has none.
    const abstract* abstract_of(std::string_view num_id) const;

    // The list item of a paragraph from its own w:numPr (`num_id`, `level`, either may be
    // absent) and its own style reference (`style_id`, empty when it has none), through its
    // style's w:numPr and the styles it is based on; nothing when the paragraph is not numbered.
    std::optional<list_item> item_of(const std::optional<std::string>& num_id,
                                     std::optional<int> level, std::string_view style_id,
                                     const style_index& styles) const;

    // The value an item of `num_id` shows at `level` when the level starts (again).
    int start_of(std::string_view num_id, int level) const;

    // Whether `level` of `a` starts again after an item at `item_level`.
    static bool restarts(const abstract& a, int level, int item_level);

    // The largest numeric w:numId, for new instances to follow.
    long largest_num_id() const { return largest_num_id_; }

  private:
    std::map<std::string, abstract, std::less<>> abstracts_;
    std::map<std::string, std::string> style_links_;  // abstract id -> numbering style it links to
    std::map<std::string, instance, std::less<>> instances_;
    long largest_num_id_ = 0;
};

// Counts list items in document order as word processors do: the instances of one abstract
// definition continue each other, an instance's start override starts its level again at its
// first item, and a level starts again after an item of a level above it (as its w:lvlRestart
// says).
class list_counter {
  public:
    explicit list_counter(const numbering_definitions& definitions) : definitions_(definitions) {}

    // The value `item` shows, which it counts.
    int count(const list_item& item);

    // What level `level` of the item's list shows right now, as the item above an item at a
    // deeper level shows it: its last value, or its start when it has none.
    int shown(const list_item& item, int level) const;

    // What the next item at `level` of the item's list would show.
    int next(const list_item& item, int level) const;

  private:
    struct state {
        std::array<int, numbering_definitions::level_count> value{};
        std::array<bool, numbering_definitions::level_count> used{};
    };

    const numbering_definitions& definitions_;
    std::map<std::string, state, std::less<>> states_;  // by abstract id
    std::map<std::string, bool, std::less<>> seen_instances_;
};

}  // namespace quirelane::document
