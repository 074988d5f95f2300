#include "engine/standalone/body_walk.h"

#include <algorithm>

#include "engine/range_markers.h"

namespace quirelane::engine::standalone {
namespace {

constexpr std::string_view compatibility_namespace =
    "http://schemas.openxmlformats.org/markup-compatibility/2006";

}  // namespace

body_walk::body_walk(std::string main_namespace) : ns_(std::move(main_namespace)) {}

std::optional<counted_kind> body_walk::kind_of(
    std::string_view local_name, std::string_view ns,
    std::optional<std::string_view> field_char_type) const {
    if (ns != ns_) return std::nullopt;
    if (local_name == "p") return counted_kind::paragraph;
    if (local_name == "hyperlink") return counted_kind::hyperlink;
    if (local_name == "fldSimple") return counted_kind::field;
    if (local_name == "fldChar" && field_char_type == "begin") return counted_kind::field;
    if (marker_kind(local_name)) return counted_kind::marker;
    return std::nullopt;
}

bool body_walk::replaying() const {
    // Any open level is enough: the first mc:Choice of an alternative nested in a mc:Fallback is
    // still a copy.
    return std::any_of(open_.begin(), open_.end(), [](const auto& a) { return a.replaying; });
}

walk_step body_walk::start(std::string_view local_name, std::string_view ns,
                           std::optional<std::string_view> field_char_type) {
    const int depth = depth_++;
    if (ns == compatibility_namespace) {
        if (local_name == "AlternateContent") {
            open_.push_back({depth, counts_, std::nullopt, -1, false});
        } else if ((local_name == "Choice" || local_name == "Fallback") && !open_.empty() &&
                   open_.back().depth == depth - 1 && open_.back().branch_depth < 0) {
            alternatives& a = open_.back();
            a.branch_depth = depth;
            a.replaying = a.after_first.has_value();
            // Rewinds to the counts before the first branch. With 3 paragraphs met before and 2 in
            // the first branch, at_start is 3 and after_first 5, so a later branch numbers its
            // paragraphs 3 and 4; a third one would get 5, which is not below 5, and goes without
            // a number.
            if (a.replaying) counts_ = a.at_start;
        }
    }
    walk_step step{std::nullopt, replaying()};
    const auto kind = kind_of(local_name, ns, field_char_type);
    if (!kind) return step;
    const auto k = static_cast<std::size_t>(*kind);
    const std::size_t ordinal = counts_[k]++;
    // A later branch with more of a kind than the first has no counterpart for the rest.
    const bool beyond = std::any_of(open_.begin(), open_.end(), [&](const auto& a) {
        return a.replaying && ordinal >= (*a.after_first)[k];
    });
    if (!beyond) step.ordinal = ordinal;
    return step;
}

void body_walk::end() {
    const int depth = --depth_;
    if (open_.empty()) return;
    alternatives& a = open_.back();
    if (depth == a.branch_depth) {
        a.branch_depth = -1;
        if (!a.after_first) {
            a.after_first = counts_;
        } else {
            // What follows the alternative goes on from the first branch's counts, however many
            // elements a later branch held.
            counts_ = *a.after_first;
        }
        a.replaying = false;
    } else if (depth == a.depth) {
        // A copy, because `a` refers to the entry that pop_back() destroys.
        const alternatives done = a;
        open_.pop_back();
        if (done.after_first) counts_ = *done.after_first;
    }
}

void body_walk::pass(const walk_counts& added) {
    for (std::size_t k = 0; k < counted_kinds; ++k) counts_[k] += added[k];
}

void walk_record::add(const walk_counts& before, const walk_counts& after) {
    walk_counts added{};
    std::array<std::uint8_t, counted_kinds> small{};
    bool is_large = false;
    for (std::size_t k = 0; k < counted_kinds; ++k) {
        added[k] = after[k] - before[k];
        is_large = is_large || added[k] >= large;
        small[k] = static_cast<std::uint8_t>(std::min<std::size_t>(added[k], large));
    }
    if (is_large) {
        small.fill(large);
        large_.emplace(small_.size(), added);
    }
    small_.push_back(small);
}

walk_counts walk_record::added(std::size_t element) const {
    const auto& small = small_.at(element);
    if (small[0] == large) {
        if (const auto it = large_.find(element); it != large_.end()) return it->second;
    }
    walk_counts added{};
    for (std::size_t k = 0; k < counted_kinds; ++k) added[k] = small[k];
    return added;
}

}  // namespace quirelane::engine::standalone
