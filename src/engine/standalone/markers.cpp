#include "engine/standalone/markers.h"

#include <array>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "engine/range_markers.h"

namespace quirelane::engine::standalone {

void marker_census::element(const met_element& e) {
    if (!e.main() || e.step.replayed) return;
    if (const auto kind = marker_kind(e.local_name); kind && e.step.ordinal) {
        markers_.push_back({std::string(kind->first), kind->second,
                            std::string(e.value("id").value_or("")), e.body_element,
                            *e.step.ordinal});
    }
}

void marker_census::decide_changes(const part_layout& layout, standalone::run_changes& plan) {
    std::map<std::pair<std::string, std::string>, std::array<std::optional<std::size_t>, 2>> ends;
    for (std::size_t m = 0; m < markers_.size(); ++m) {
        auto& pair = ends[{markers_[m].kind, markers_[m].id}];
        auto& end = pair[markers_[m].is_start ? 0 : 1];
        if (!end) end = m;
    }
    for (const auto& [key, pair] : ends) {
        if (!pair[0] || !pair[1]) continue;
        if (layout.part_of(markers_[*pair[0]].element) !=
            layout.part_of(markers_[*pair[1]].element)) {
            for (const std::size_t end : {*pair[0], *pair[1]}) {
                plan.dropped_markers.insert(markers_[end].ordinal);
                plan.edits(markers_[end].element);
            }
        }
    }
    // A comment stays in the parts that hold its reference (as the uses tell them); its range
    // goes from the others.
    std::map<std::size_t, std::set<std::string>> comments;  // by part, as asked
    for (const marker& m : markers_) {
        if (m.kind != "commentRange") continue;
        const std::size_t part = layout.part_of(m.element);
        auto kept = comments.find(part);
        if (kept == comments.end()) {
            kept = comments.emplace(part, plan.uses.of(part, part_uses::comment)).first;
        }
        if (!kept->second.contains(m.id)) {
            plan.dropped_markers.insert(m.ordinal);
            plan.edits(m.element);
        }
    }
}

void marker_editor::started(const built_element& e) {
    if (!marker_kind(e.local_name)) return;
    last_ = e.node;
    last_ordinal_ = e.step.ordinal;
}

bool marker_editor::ended(const built_element& e) {
    if (e.node != last_) return true;
    last_ = nullptr;
    // False leaves the element out of the part. A marker without an ordinal cannot have been
    // planned for, so it stays.
    return !last_ordinal_ || !plan_.dropped_markers.contains(*last_ordinal_);
}

}  // namespace quirelane::engine::standalone
