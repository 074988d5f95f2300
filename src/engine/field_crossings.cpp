#include "engine/field_crossings.h"

#include "engine/range_markers.h"

namespace quirelane::engine {

void field_crossings::parent_started(std::string_view ns) {
    ns_ = std::string(ns);
    walk_ = field_walk(ns_);
}

void field_crossings::start(int depth, std::string_view local_name, std::string_view ns,
                            const document::sax_attributes& attributes) {
    if (depth == 0) {
        const std::size_t element = elements_++;
        current_ = now(element);
        if (!after_start_) first_start_ = current_;
        const auto marker = ns == ns_ ? marker_kind(local_name) : std::nullopt;
        after_start_ = marker && marker->second;
    }
    look_at_new_parts();
    const std::optional<std::string_view> type =
        local_name == "fldChar" && ns == ns_ ? attributes.find("fldCharType", ns_) : std::nullopt;
    switch (walk_.start(local_name, ns, type).piece) {
        case field_piece::begin:
            ++open_;
            break;
        case field_piece::end:
            if (open_ > 0) --open_;
            break;
        default:
            break;
    }
}

void field_crossings::end(int, std::string_view, std::string_view) {
    if (const auto paragraph = walk_.end()) last_paragraph_ = *paragraph;
    look_at_new_parts();
}

void field_crossings::look_at_new_parts() {
    for (; parts_seen_ < plan_.parts.size(); ++parts_seen_) {
        if (parts_seen_ == 0) continue;
        const std::size_t first = plan_.parts[parts_seen_].first_element;
        const before_element* before = first == current_.element       ? &current_
                                       : first == first_start_.element ? &first_start_
                                                                       : nullptr;
        if (open_ > 0 || (before && before->in_field)) plan_.fields_cross_cuts = true;
        if (before && before->in_field && before->last_paragraph) {
            plan_.field_ends[parts_seen_ - 1] = *before->last_paragraph;
        }
    }
}

}  // namespace quirelane::engine
