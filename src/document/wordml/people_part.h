#pragma once

#include <libxml/tree.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "document/package/zip_package.h"
#include "document/xml/part_text.h"

namespace quirelane::document {

// people.xml (w15:people): one w15:person for each author of comments.
struct people_part {
    zip_uint64_t entry = 0;
    part_text text;
    std::vector<std::optional<std::string>> author;  // by child: a person's w15:author
};

// Reads a parsed people part held in `entry`; none when its root is not w15:people. Throws
// quirelane::error when it cannot be serialised.
std::optional<people_part> read_people_part(xmlDoc* doc, const std::string& name,
                                            zip_uint64_t entry);

// Which children of `people` stay: the persons who wrote a comment that stays (`authors`), and
// every child that is no person.
std::vector<bool> kept_persons(const people_part& people, const std::set<std::string>& authors);

}  // namespace quirelane::document
