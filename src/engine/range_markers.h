#pragma once

#include <optional>
#include <string_view>
#include <utility>

namespace quirelane::engine {

// The kinds of markers that come in pairs, a start and an end of one kind with one w:id:
// bookmarks, comment ranges, permission ranges, the ranges of a tracked move
// (its source's and its destination's) and the ranges of tracked changes to custom XML markup.
// The kind, and whether this is the start.
inline std::optional<std::pair<std::string_view, bool>> marker_kind(std::string_view local_name) {
    static constexpr std::string_view kinds[] = {"bookmark",
                                                 "commentRange",
                                                 "perm",
                                                 "moveFromRange",
                                                 "moveToRange",
                                                 "customXmlInsRange",
                                                 "customXmlDelRange",
                                                 "customXmlMoveFromRange",
                                                 "customXmlMoveToRange"};
    // Most elements (runs, text, properties) are told apart by their name's end alone.
    if (!local_name.ends_with("Start") && !local_name.ends_with("End")) return std::nullopt;
    for (std::string_view kind : kinds) {
        if (!local_name.starts_with(kind)) continue;
        const std::string_view end = local_name.substr(kind.size());
        if (end == "Start") return std::pair{kind, true};
        if (end == "End") return std::pair{kind, false};
    }
    return std::nullopt;
}

}  // namespace quirelane::engine
