#pragma once

#include <libxml/tree.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "document/error.h"
#include "document/package/zip_package.h"

namespace quirelane::engine::standalone {

// Links and cross-references in the stories beside the body (notes, comments, headers and
// footers), treated as the links rule treats them in the body: a hyperlink to a bookmark in
// another part goes to that part's file, a hyperlink field names that file, and a
// cross-reference field keeps the result it showed.

// The bookmarks a story part's hyperlinks and fields lead to, read as it streams. Throws
// quirelane::error when the part is damaged, quirelane::stopped once `stop` says so.
std::set<std::string> story_bookmarks(const document::zip_package& package,
                                      const document::zip_entry& entry, const stop_request& stop);

// What a story's links lead to in one part.
struct story_targets {
    // The file of the other part that holds a bookmark; nothing when the bookmark is in this
    // part or nowhere.
    std::function<std::optional<std::string>(std::string_view bookmark)> file_of;
    // The id of a relationship of the story's part to a file, added on first asking; nothing
    // when the part cannot be given one (its hyperlinks then stay as they are).
    std::function<std::optional<std::string>(const std::string& file)> relationship_to;
};

// Makes the changes in a story part's tree whose elements are in `ns`; whether it changed any.
bool edit_story(xmlDoc* story, const std::string& ns, const story_targets& targets);

}  // namespace quirelane::engine::standalone
