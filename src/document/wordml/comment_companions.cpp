/*
 * Works out which entries of the comment companion parts stay when some comments are dropped.
 * read_comments_companion turns each part into vectors aligned by root child, and the other
 * functions work on those vectors, not on the tree. Replies have to be settled first with
 * without_orphaned_replies, since a dropped reply takes its paragraph ids with it.
 * kept_companion_children then needs the result of durable_ids_of for commentsExtensible, the one
 * kind keyed by durable id.
 */
#include "document/wordml/comment_companions.h"

#include <string_view>
#include <unordered_map>
#include <utility>

#include "document/xml/xml_names.h"

namespace quirelane::document {

std::optional<comments_companion> read_comments_companion(xmlDoc* doc, const std::string& name,
                                                          zip_uint64_t entry,
                                                          relationship_kind kind) {
    // The names that tell the kinds apart. A null `durable` means the kind gives no second id; a
    // kind other than the first two is read as commentsExtensible.
    struct shape {
        std::string_view ns;
        const char *root, *child, *key, *durable;
    };
    const shape s = kind == relationship_kind::comments_extended
                        ? shape{w15_namespace, "commentsEx", "commentEx", "paraId", nullptr}
                    : kind == relationship_kind::comments_ids
                        ? shape{w16cid_namespace, "commentsIds", "commentId", "paraId", "durableId"}
                        : shape{w16cex_namespace, "commentsExtensible", "commentExtensible",
                                "durableId", nullptr};
    xmlNode* root = xmlDocGetRootElement(doc);
    if (!is_element(root, s.ns, s.root)) return std::nullopt;
    const std::string ns(s.ns);
    comments_companion p;
    p.entry = entry;
    p.kind = kind;
    for (xmlNode* c = root->children; c; c = c->next) {
        // Text nodes and other elements get an entry too, without a key, so index c means the same
        // child in all three vectors and in the result of kept_companion_children.
        const bool entry_element = is_element(c, s.ns, s.child);
        p.key.push_back(entry_element ? attribute(c, ns, s.key) : std::nullopt);
        p.durable_id.push_back(entry_element && s.durable ? attribute(c, ns, s.durable)
                                                          : std::nullopt);
        p.parent_para_id.push_back(entry_element && kind == relationship_kind::comments_extended
                                       ? attribute(c, ns, "paraIdParent")
                                       : std::nullopt);
    }
    p.text = split_at_root_children(doc, name);
    return p;
}

std::vector<bool> without_orphaned_replies(const std::vector<std::vector<std::string>>& para_ids,
                                           std::vector<bool> kept,
                                           const std::vector<comments_companion>& companions) {
    std::unordered_map<std::string, std::size_t> comment_of;  // by paragraph id
    for (std::size_t i = 0; i < para_ids.size(); ++i) {
        // emplace leaves an existing entry alone, so a paragraph id found in two comments belongs
        // to the first.
        for (const auto& id : para_ids[i]) comment_of.emplace(id, i);
    }
    // The comment each reply answers, by reply.
    std::vector<std::pair<std::size_t, std::size_t>> answers;
    for (const auto& part : companions) {
        if (part.kind != relationship_kind::comments_extended) continue;
        for (std::size_t c = 0; c < part.key.size(); ++c) {
            if (!part.key[c] || !part.parent_para_id[c]) continue;
            const auto reply = comment_of.find(*part.key[c]);
            const auto parent = comment_of.find(*part.parent_para_id[c]);
            if (reply == comment_of.end() || parent == comment_of.end()) continue;
            // Both ids can lie in one comment, which may have several paragraphs; such a pair
            // answers no other comment.
            if (reply->second != parent->second)
                answers.emplace_back(reply->second, parent->second);
        }
    }
    // A thread of n replies loses its last one after at most n rounds.
    for (bool dropped = true; dropped;) {
        // With answers (2,1) and (1,0) and only comment 0 dropped, round one passes over 2, then
        // drops 1; round two drops 2; round three changes nothing and ends the loop. Flags only go
        // from true to false, so replies that answer each other in a circle end it too.
        dropped = false;
        for (const auto& [reply, parent] : answers) {
            if (kept[reply] && !kept[parent]) {
                kept[reply] = false;
                dropped = true;
            }
        }
    }
    return kept;
}

std::set<std::string> durable_ids_of(const std::vector<comments_companion>& companions,
                                     const std::set<std::string>& para_ids) {
    std::set<std::string> ids;
    for (const auto& part : companions) {
        if (part.kind != relationship_kind::comments_ids) continue;
        for (std::size_t c = 0; c < part.key.size(); ++c) {
            // An entry lacking either id links nothing and is passed over.
            if (part.key[c] && para_ids.contains(*part.key[c]) && part.durable_id[c]) {
                ids.insert(*part.durable_id[c]);
            }
        }
    }
    return ids;
}

std::vector<bool> kept_companion_children(const comments_companion& companion,
                                          const std::set<std::string>& kept_para_ids,
                                          const std::set<std::string>& kept_durable_ids) {
    const std::set<std::string>& kept_keys =
        companion.kind == relationship_kind::comments_extensible ? kept_durable_ids : kept_para_ids;
    std::vector<bool> kept(companion.key.size(), true);
    for (std::size_t c = 0; c < companion.key.size(); ++c) {
        // A keyed child goes unless its key is in the set, so an empty set drops every keyed
        // child; one without a key stays.
        if (companion.key[c] && !kept_keys.contains(*companion.key[c])) kept[c] = false;
    }
    return kept;
}

}  // namespace quirelane::document
