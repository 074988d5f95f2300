#pragma once

#include <libxml/tree.h>

#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quirelane::document {

// One style of the styles part, in stored order.
struct style {
    std::string id;
    std::optional<std::string> name;  // display name; absent when the style has no w:name
    std::string type;                 // "paragraph", "character", "table", "numbering"
    bool is_default = false;
    std::string based_on;               // the style it inherits from; empty when none
    std::optional<std::string> num_id;  // its own w:pPr/w:numPr/w:numId, if any
    std::optional<int> num_level;       // its own w:pPr/w:numPr/w:ilvl, if any
    std::optional<bool> page_break_before =
        std::nullopt;                                 // its own w:pPr/w:pageBreakBefore, if any
    std::optional<int> outline_level = std::nullopt;  // its own w:pPr/w:outlineLvl, if any
};

// The name a word processor's interface shows for a stored w:name: the built-in names that are
// stored in lower case ("heading 1", "caption", "header", "footer") are shown capitalised.
std::string display_style_name(std::string_view stored_name);

// The inverse of the display names, for a style chosen by name: the id of the first style, of
// any type, whose display name is `display_name` (case included); else `display_name` with its
// spaces (U+0020 only) removed, the id that a built-in style's name usually gives.
std::string style_id_for_display_name(const std::vector<style>& styles,
                                      std::string_view display_name);

// Reads every w:style child of a styles part's root, in stored order.
std::vector<style> read_styles(xmlDoc* styles_part, const std::string& main_namespace);

// The document's default paragraph style: the last paragraph style marked default; nullptr
// when none is.
const style* default_paragraph_style(const std::vector<style>& styles);

// The styles of a styles part by id, looked up in logarithmic time. It points at the elements of
// the vector it is made from, which must stay where they are while it lives (a move of the vector
// keeps them). An id is meant to name one style; where a package repeats one,
// find() gives the first of that id and all_of() every one, in stored order.
class style_index {
  public:
    explicit style_index(const std::vector<style>& styles);

    // The first style of that id (of any type), or nullptr.
    const style* find(std::string_view id) const;
    // Every style of that id, in stored order; empty when there is none.
    std::span<const style* const> all_of(std::string_view id) const;
    // The document's default paragraph style (default_paragraph_style), or nullptr.
    const style* default_paragraph() const { return default_paragraph_; }

  private:
    std::vector<const style*> by_id_;  // sorted by id, stored order within an id
    const style* default_paragraph_ = nullptr;
};

// The display name a body paragraph reports for its own style reference (empty `style_id` when
// it has none): the paragraph style of that id, else the default paragraph style. Absent when
// neither exists or the style found has no name.
std::optional<std::string> paragraph_style_name(const style_index& styles,
                                                std::string_view style_id);

// The heading level (1 to 9) of the paragraphs of each paragraph style that has one, by style
// id, and under "" the default paragraph style's: the outline level of the style or of the
// nearest style it is based on that has one, else the level a built-in heading name ("Heading
// 3") gives. Body text has none.
std::map<std::string, int, std::less<>> heading_levels(const std::vector<style>& styles);

// How many styles a w:basedOn chain is followed through by nearest_based_on, so that a chain
// that loops ends.
inline constexpr int max_style_chain = 32;

// The first style of the w:basedOn chain from `s` (itself first) for which `has` holds, each
// next style found by `find` (its id in, the style or nullptr out); nullptr when none does
// within max_style_chain styles. Where every style is asked, nearest_based_on_each follows
// every chain whole.
template <typename Find, typename Has>
const style* nearest_based_on(const style* s, Find&& find, Has&& has) {
    for (int step = 0; s && step < max_style_chain; ++step) {
        if (has(*s)) return s;
        s = s->based_on.empty() ? nullptr : find(s->based_on);
    }
    return nullptr;
}

// For every style, by its place in `styles`, the place of the style its w:basedOn names (the
// first style of that id), or `styles.size()` when it names none that exists.
std::vector<std::size_t> based_on_places(const std::vector<style>& styles);

// For every style, by its place in `styles`, the first style of its w:basedOn chain (itself
// first) for which `has` holds, or nullptr when none does. A chain is followed however long it
// is; one that loops ends where it comes back to a style it has passed. Each style is looked at
// once, however many chains pass through it.
template <typename Has>
std::vector<const style*> nearest_based_on_each(const std::vector<style>& styles, Has&& has) {
    const std::size_t none = styles.size();
    const std::vector<std::size_t> next = based_on_places(styles);
    std::vector<const style*> nearest(styles.size(), nullptr);
    // 0: not reached yet, 1: on the chain being followed, 2: known.
    std::vector<unsigned char> state(styles.size(), 0);
    std::vector<std::size_t> chain;
    for (std::size_t first = 0; first < styles.size(); ++first) {
        const style* found = nullptr;
        std::size_t i = first;
        while (i != none && state[i] == 0) {
            if (has(styles[i])) {
                found = &styles[i];
                break;
            }
            state[i] = 1;
            chain.push_back(i);
            i = next[i];
        }
        // Ended at a style that says, at one already known, at the chain's end or on a loop.
        if (!found && i != none && state[i] == 2) found = nearest[i];
        if (found && i != none && state[i] != 1) {
            nearest[i] = found;
            state[i] = 2;
        }
        for (const std::size_t on : chain) {
            nearest[on] = found;
            state[on] = 2;
        }
        chain.clear();
    }
    return nearest;
}

}  // namespace quirelane::document
