/*
 * Finds what one part refers to by binary search: references lie in body order, so a part's share
 * of each kind is one unbroken stretch. The single and the combined query both go through the same
 * visitor, whose sets drop repeated ids. Until the parts' first elements are set, every query
 * finds nothing.
 */
#include "engine/standalone/part_uses.h"

#include <algorithm>

namespace quirelane::engine::standalone {

template <typename Visit>
void part_uses::each_of(std::size_t part, kind k, Visit&& visit) const {
    if (part >= first_.size()) return;
    const auto& references = references_[k];
    const auto by_element = [](const reference& r, std::size_t e) { return r.element < e; };
    auto it = std::lower_bound(references.begin(), references.end(), first_[part], by_element);
    // With parts beginning at elements 0, 10 and 25, part 1 gets the references of elements 10 to
    // 24.
    const auto end = part + 1 < first_.size()
                         ? std::lower_bound(it, references.end(), first_[part + 1], by_element)
                         : references.end();
    for (; it != end; ++it) visit(std::string(ids_, it->offset, it->size));
}

std::set<std::string> part_uses::of(std::size_t part, kind k) const {
    std::set<std::string> ids;
    each_of(part, k, [&](const std::string& id) { ids.insert(id); });
    return ids;
}

void part_uses::add_to(std::size_t part, document::part_references& refs) const {
    each_of(part, relationship, [&](const std::string& id) { refs.relationship_ids.insert(id); });
    each_of(part, footnote, [&](const std::string& id) { refs.footnote_ids.insert(id); });
    each_of(part, endnote, [&](const std::string& id) { refs.endnote_ids.insert(id); });
    each_of(part, comment, [&](const std::string& id) { refs.comment_ids.insert(id); });
}

}  // namespace quirelane::engine::standalone
