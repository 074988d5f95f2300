#pragma once

#include <libxml/tree.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "document/wordml/package_manifest.h"
#include "document/xml/part_text.h"

namespace quirelane::document {

// commentsExtended, commentsIds or commentsExtensible: one child per comment, which it names by
// the id of the comment's paragraph (w15:paraId, w16cid:paraId) or by its durable id
// (w16cex:durableId, given to each paragraph id by commentsIds).
struct comments_companion {
    zip_uint64_t entry = 0;
    relationship_kind kind = relationship_kind::comments_extended;
    part_text text;
    // By child: the paragraph id it belongs to (the durable id for commentsExtensible).
    std::vector<std::optional<std::string>> key;
    std::vector<std::optional<std::string>> durable_id;  // commentsIds only
    // commentsExtended only: the paragraph id of the comment a reply answers (w15:paraIdParent).
    std::vector<std::optional<std::string>> parent_para_id;
};

// Reads a parsed part of `kind` held in `entry`; none when its root is not what the kind says.
// Throws quirelane::error when it cannot be serialised.
std::optional<comments_companion> read_comments_companion(xmlDoc* doc, const std::string& name,
                                                          zip_uint64_t entry,
                                                          relationship_kind kind);

// The comments of `comments` that `kept` keeps (by comment), without the replies whose comment
// goes, however deep the thread: commentsExtended says which comment a reply answers.
std::vector<bool> without_orphaned_replies(const std::vector<std::vector<std::string>>& para_ids,
                                           std::vector<bool> kept,
                                           const std::vector<comments_companion>& companions);

// The durable ids commentsIds gives to `para_ids`.
std::set<std::string> durable_ids_of(const std::vector<comments_companion>& companions,
                                     const std::set<std::string>& para_ids);

// Which children of `companion` stay: those of the comments whose paragraph ids (or durable
// ids) are kept, and every child that belongs to no comment.
std::vector<bool> kept_companion_children(const comments_companion& companion,
                                          const std::set<std::string>& kept_para_ids,
                                          const std::set<std::string>& kept_durable_ids);

}  // namespace quirelane::document
