#include "engine/standalone/stories.h"

#include <algorithm>

#include "document/limits.h"
#include "document/package/entry_pipe.h"
#include "document/package/part_names.h"
#include "document/wordml/package_manifest.h"
#include "document/wordml/rewritten_relationships.h"
#include "document/xml/part_text.h"
#include "document/xml/xml_names.h"
#include "document/xml/xml_parser.h"
#include "engine/standalone/parsed_part.h"
#include "engine/standalone/story_links.h"

namespace quirelane::engine::standalone {
namespace {

bool is_story(document::relationship_kind kind) {
    return kind == document::relationship_kind::footnotes ||
           kind == document::relationship_kind::endnotes ||
           kind == document::relationship_kind::comments ||
           kind == document::relationship_kind::header_footer;
}

// The bytes a part's copy holds for an entry: those the changes give it, else the source's.
std::string bytes_of(const document::copy_changes& changes, const std::string& name,
                     const std::function<std::string()>& source) {
    // What is already replaced comes first: starting again from the source would lose an earlier
    // change to the same entry. The source is asked for its text only when it is needed.
    for (const auto& [entry, bytes] : changes.replaced) {
        if (entry == name) return bytes;
    }
    return source();
}

// Keeps one replacement per entry name, the latest, so that bytes_of finds the current one.
void put(document::copy_changes& changes, const std::string& name, std::string bytes) {
    for (auto& [entry, old] : changes.replaced) {
        if (entry == name) {
            old = std::move(bytes);
            return;
        }
    }
    changes.replaced.emplace_back(name, std::move(bytes));
}

}  // namespace

story_parts::story_parts(const document::zip_package& package, const document::zip_entry& main_part,
                         const standalone::run_changes& plan, const body_survey& body,
                         const stop_request& stop)
    : plan_(plan) {
    if (plan.bookmark_parts.empty()) return;
    for (const planned_part& p : body.parts) files_.push_back(p.file_name);
    document::package_manifest manifest(package);
    const auto& main_relationships = manifest.relationships(package, main_part.index);
    std::set<zip_uint64_t> seen;
    for (const auto& r : main_relationships.relationships) {
        if (!is_story(r.kind) || r.external || !r.target_entry) continue;
        if (!seen.insert(*r.target_entry).second) continue;
        if (stop && stop()) throw stopped{};
        const document::zip_entry& entry = package.entries()[*r.target_entry];
        story s;
        for (const std::string& name : story_bookmarks(package, entry, stop)) {
            if (const auto it = plan.bookmark_parts.find(name); it != plan.bookmark_parts.end()) {
                s.parts.insert(it->second);
            }
        }
        if (s.parts.empty()) continue;
        s.name = entry.name;
        s.text = kept_whole(package, entry, stop);
        s.relationships_name = document::relationships_part_of(entry.name);
        const auto& own = manifest.relationships(package, entry.index, true);
        if (own.entry && own.root_is_relationships) {
            s.relationships =
                texts_.add(document::read_xml_part(package, package.entries()[*own.entry]));
            for (const auto& r : own.relationships) s.relationship_ids.insert(r.id);
        } else if (own.entry) {
            continue;  // relationships it cannot add to: left as it is
        }
        stories_.push_back(std::move(s));
    }
    if (const document::content_types* types = manifest.types(package)) {
        relationships_typed_ =
            std::any_of(types->children.begin(), types->children.end(), [](const auto& c) {
                return c.kind == document::content_types::child_kind::default_extension &&
                       document::fold_part_name(c.name) == "rels";
            });
    }
    texts_.seal();
}

document::text_store::place story_parts::kept_whole(const document::zip_package& package,
                                                    const document::zip_entry& entry,
                                                    const stop_request& stop) {
    // The store keeps what it is given end to end: the pieces make one text.
    document::text_store::place whole = texts_.add("");
    // The place begins as an empty text where the store now ends and grows by each piece: pieces
    // of 4096, 4096 and 100 bytes give one text of 8292. Nothing else may be added to the store
    // meanwhile, or its bytes would fall inside this text.
    document::consume_while_inflating(
        package, entry, document::limits::max_parsed_part_bytes,
        [&](const document::piece_source& pieces) {
            std::string_view piece;
            while (pieces(piece)) whole.size += texts_.add(piece).size;
        },
        stop);
    return whole;
}

void story_parts::edit(std::size_t part, document::copy_changes& changes,
                       const std::string& hyperlink_type) const {
    for (const story& s : stories_) {
        if (changes.left_out.contains(s.name)) continue;
        // Spares the parsing when all the bookmarks stand in this very part. A story leading to
        // parts 1 and 2 is edited for both, one leading to part 2 alone is left untouched in part
        // 2.
        if (std::all_of(s.parts.begin(), s.parts.end(), [&](std::size_t p) { return p == part; })) {
            continue;
        }
        // When false, hyperlink elements keep their anchors, as they need a relationship to reach
        // a file. Fields are still edited, since theirs names the file in the instruction itself.
        const bool can_link = s.relationships || relationships_typed_;
        std::vector<document::added_relationship> added;
        const story_targets targets{[&](std::string_view bookmark) -> std::optional<std::string> {
                                        const auto it =
                                            plan_.bookmark_parts.find(std::string(bookmark));
                                        // A bookmark in this part counts as no target, so its link
                                        // stays an internal one.
                                        if (it == plan_.bookmark_parts.end() || it->second == part)
                                            return std::nullopt;
                                        return files_[it->second];
                                    },
                                    [&](const std::string& file) -> std::optional<std::string> {
                                        if (!can_link) return std::nullopt;
                                        // Links to the same file share one relationship.
                                        for (const auto& a : added) {
                                            if (a.target == file) return a.id;
                                        }
                                        std::string id;
                                        std::size_t n = added.size() + 1;
                                        do {
                                            id = "rIdPart" + std::to_string(n++);
                                        } while (s.relationship_ids.contains(id));
                                        added.push_back({id, hyperlink_type, file, true});
                                        return id;
                                    }};
        const auto doc = document::parse_xml(
            bytes_of(changes, s.name, [&] { return texts_.text(s.text); }), s.name);
        const std::string ns = root_namespace(doc.get());
        // An unchanged story gets no replacement, so the copy keeps the bytes it had.
        if (!edit_story(doc.get(), ns, targets)) continue;
        put(changes, s.name, document::serialised_document(doc.get(), s.name));
        if (added.empty()) continue;
        // The story's relationships part is kept: the new relationships join its current text,
        // which may already have been changed for this part.
        if (s.relationships && !changes.left_out.contains(s.relationships_name)) {
            const std::string rels = bytes_of(changes, s.relationships_name,
                                              [&] { return texts_.text(*s.relationships); });
            // The story was put above with links that name these ids, so the relationships must
            // follow in the same changes.
            put(changes, s.relationships_name,
                document::with_added_relationships(rels, added, s.relationships_name));
        } else if (changes.left_out.erase(s.relationships_name) > 0) {
            // The part was to be left out: it is taken off that list and replaced by one that
            // holds the added relationships alone.
            put(changes, s.relationships_name,
                document::new_relationships_part(added, s.relationships_name));
        } else {
            // The story had no relationships part, so one is added as a new entry.
            changes.added.emplace_back(s.relationships_name, document::new_relationships_part(
                                                                 added, s.relationships_name));
        }
    }
}

}  // namespace quirelane::engine::standalone
