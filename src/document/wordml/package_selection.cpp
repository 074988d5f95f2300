#include "document/wordml/package_selection.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <utility>

#include "document/error.h"
#include "document/package/part_names.h"
#include "document/wordml/comment_companions.h"
#include "document/wordml/external_targets.h"
#include "document/wordml/kept_notes.h"
#include "document/wordml/notes_parts.h"
#include "document/wordml/package_graph.h"
#include "document/wordml/people_part.h"
#include "document/wordml/rewritten_content_types.h"
#include "document/wordml/rewritten_relationships.h"
#include "document/xml/part_text.h"
#include "document/xml/xml_names.h"
#include "document/xml/xml_parser.h"

namespace quirelane::document {
namespace {

// The kinds of the main part's relationships whose parts the pruner reads.
bool is_read_here(relationship_kind k) {
    switch (k) {
        case relationship_kind::settings:
        case relationship_kind::header_footer:
        case relationship_kind::footnotes:
        case relationship_kind::endnotes:
        case relationship_kind::comments:
        case relationship_kind::comments_extended:
        case relationship_kind::comments_ids:
        case relationship_kind::comments_extensible:
        case relationship_kind::people:
            return true;
        default:
            return false;
    }
}

// For these kinds a missing id decides that the relationship goes. The comment kinds follow a rule
// of their own in select(), and the rest stay.
bool dropped_when_unnamed(relationship_kind k) {
    return k == relationship_kind::named_by_id || k == relationship_kind::header_footer;
}

// The parts that describe the comments, and go when no comment stays.
bool describes_comments(relationship_kind k) {
    return k == relationship_kind::comments_extended || k == relationship_kind::comments_ids ||
           k == relationship_kind::comments_extensible || k == relationship_kind::people;
}

// The package root's relationships without those to its signatures' origin; none when it has
// none. No part holds the main part the signatures were made over, so they cannot hold: the
// origin goes, and with it the signatures it relates and their relationships.
std::optional<std::vector<bool>> without_signatures(const std::vector<relationship>& root_rels) {
    std::vector<bool> keep(root_rels.size(), true);
    bool signed_package = false;
    for (std::size_t i = 0; i < root_rels.size(); ++i) {
        if (root_rels[i].kind != relationship_kind::signature_origin) continue;
        keep[i] = false;
        signed_package = true;
    }
    if (!signed_package) return std::nullopt;
    return keep;
}

// The returned handle owns the tree. Callers here pass get() of a temporary, so the tree is freed
// once the reader has returned, and a reader must copy whatever it wants to keep.
xml_doc_ptr parse_entry(const zip_package& package, zip_uint64_t i) {
    const zip_entry& e = package.entries()[i];
    return parse_xml(read_xml_part(package, e), e.name);
}

bool is_folder_relative(const relationship& r) {
    return r.external && resolves_from_document_folder(r.target);
}

bool has_folder_relative(const part_relationships& read) {
    return std::any_of(read.relationships.begin(), read.relationships.end(), is_folder_relative);
}

// The targets `relative` names among `rels` put behind `source_folder` (none when it is empty),
// by relationship.
std::vector<std::optional<std::string>> relocated_targets(const std::vector<relationship>& rels,
                                                          const std::vector<bool>& relative,
                                                          const std::string& source_folder) {
    std::vector<std::optional<std::string>> targets;
    if (source_folder.empty()) return targets;
    targets.resize(rels.size());
    for (std::size_t i = 0; i < rels.size(); ++i) {
        if (relative[i]) targets[i] = relocated_target(rels[i].target, source_folder);
    }
    return targets;
}

bool is_hyperlink(const relationship& r) { return r.type.ends_with("/hyperlink"); }

// Whether the package's extended properties (docProps/app.xml) give a hyperlink base, against
// which a reader resolves relative hyperlinks instead of against the document's folder. A part
// it cannot read gives none.
bool has_hyperlink_base(const zip_package& package, const std::vector<relationship>& root_rels) {
    for (const relationship& r : root_rels) {
        if (r.kind != relationship_kind::extended_properties || r.external || !r.target_entry) {
            continue;
        }
        try {
            const xml_doc_ptr doc = parse_entry(package, *r.target_entry);
            xmlNode* root = xmlDocGetRootElement(doc.get());
            for (xmlNode* c = root ? root->children : nullptr; c; c = c->next) {
                if (c->type != XML_ELEMENT_NODE || as_view(c->name) != "HyperlinkBase") continue;
                const xml_char_ptr text(xmlNodeGetContent(c));
                if (!as_view(text.get()).empty()) return true;
            }
        } catch (const error&) {
        }
    }
    return false;
}

// The external relationships of every part whose targets resolve from the document's folder,
// by node and relationship; hyperlinks not when the package gives a hyperlink base.
std::map<std::size_t, std::vector<bool>> folder_relative_targets(const package_graph& graph,
                                                                 const zip_package& package) {
    std::map<std::size_t, std::vector<bool>> found;
    std::optional<bool> hyperlink_base;
    for (std::size_t node = 0; node <= graph.root(); ++node) {
        const part_relationships* read = graph.read_of(node);
        if (!read || !read->text || !has_folder_relative(*read)) continue;
        std::vector<bool> relative(read->relationships.size(), false);
        for (std::size_t i = 0; i < relative.size(); ++i) {
            const relationship& r = read->relationships[i];
            if (!is_folder_relative(r)) continue;
            if (is_hyperlink(r)) {
                if (!hyperlink_base) {
                    hyperlink_base =
                        has_hyperlink_base(package, graph.relationships_of(graph.root()));
                }
                if (*hyperlink_base) continue;
            }
            relative[i] = true;
        }
        found.emplace(node, std::move(relative));
    }
    return found;
}

}  // namespace

// What a part keeps of the main part's relationships and of the notes and comments, as select()
// finds it.
struct package_pruner::kept_content {
    std::vector<bool> main_relationships;  // by place among the main part's
    std::vector<std::vector<bool>> notes;  // by notes part, by note
    bool comments_part_read = false;
    bool comment_kept = false;
    std::set<std::string> para_ids;  // the paragraph ids of the comments kept
    std::set<std::string> authors;   // their authors
};

// What select() needs of the source, read once.
struct package_pruner::source {
    package_manifest manifest;
    zip_uint64_t main = 0;
    std::string main_name;
    std::set<std::string> main_ids;
    std::vector<notes_part> notes_parts;
    std::vector<comments_companion> companions;
    std::vector<people_part> people;
    std::unordered_map<zip_uint64_t, part_references> story_refs;  // headers and footers
    std::optional<package_graph> graph;
    const content_types* types = nullptr;
    // The content types' override for a relationships part of the main part that the source
    // lacks, when relationships are added to it.
    std::optional<std::string> main_rels_override;
    // The external relationships whose targets resolve from the document's folder, by node:
    // each part written elsewhere gives them anew. Hyperlinks are not among them when the
    // package gives a hyperlink base, which they resolve from wherever the part is.
    std::map<std::size_t, std::vector<bool>> folder_relative;

    source(const zip_package& package, const zip_entry& main_part, package_manifest&& parts,
           const stop_request& stop);

    // The graph numbers its nodes by entry index, so a node compares directly with `entry`.
    bool is_notes_part(std::size_t node) const {
        for (const auto& p : notes_parts) {
            if (p.entry == node) return true;
        }
        return false;
    }

    // The phases of select(), in order. Throws when an added id is one of the main part's or
    // given twice.
    void refuse_taken_ids(const std::vector<added_relationship>& added) const;
    // What the body's references `refs` name, and what stays whatever they name.
    kept_content named_content(const part_references& refs) const;
    // Keeps the replies with the comments they answer and the comments part, and what describes
    // its comments, while a comment stays.
    void keep_comments(const part_references& refs, kept_content& kept) const;
    // The relationships each part keeps, by part.
    kept_relationships kept_relationships_of(const kept_content& kept) const;
    // The entries a part keeps, by entry: those its kept relationships and `added` reach, and
    // those no relationship reaches in the source.
    std::vector<bool> reached_entries(const kept_relationships& kept_rels,
                                      const std::vector<added_relationship>& added) const;
    // Puts into `out` the notes and comments parts it keeps, and what describes the comments,
    // without what went.
    void rewrite_notes_and_comments(const kept_content& kept, package_selection& out) const;
    // Puts into `out` the relationships parts of what it keeps that lose relationships (as
    // `kept` says), gain `added` (the main part's) or give their targets beside the document
    // anew behind `source_folder`.
    void rewrite_relationships_parts(const kept_relationships& kept,
                                     const std::vector<added_relationship>& added,
                                     const std::string& source_folder,
                                     package_selection& out) const;
};

void package_pruner::source::rewrite_relationships_parts(
    const kept_relationships& kept, const std::vector<added_relationship>& added,
    const std::string& source_folder, package_selection& out) const {
    std::set<std::size_t> rewritten;
    for (const auto& [part, keep] : kept) rewritten.insert(part);
    if (!source_folder.empty()) {
        for (const auto& [part, relative] : folder_relative) rewritten.insert(part);
    }
    for (std::size_t part : rewritten) {
        const part_relationships* rels = graph->read_of(part);
        if (!rels || !rels->text || !rels->entry || !out.keep[*rels->entry]) continue;
        const auto filter = kept.find(part);
        const std::vector<bool> keep = filter != kept.end()
                                           ? filter->second
                                           : std::vector<bool>(rels->relationships.size(), true);
        const auto relative = folder_relative.find(part);
        const std::vector<std::optional<std::string>> targets =
            relative == folder_relative.end()
                ? std::vector<std::optional<std::string>>{}
                : relocated_targets(rels->relationships, relative->second, source_folder);
        const std::string name(manifest.name_of(*rels->entry));
        if (auto text = rewritten_relationships(
                *rels, keep, part == main ? added : std::vector<added_relationship>{}, name,
                targets)) {
            out.replaced[*rels->entry] = std::move(*text);
        }
    }
}

package_pruner::source::source(const zip_package& package, const zip_entry& main_part,
                               package_manifest&& parts, const stop_request& stop)
    : manifest(std::move(parts)), main(main_part.index), main_name(main_part.name) {
    // The main part's relationships first: they say which parts are read here.
    const part_relationships& main_rels =
        read_relationships_strictly(manifest, package, main, /*with_text=*/true);
    std::vector<std::pair<relationship_kind, zip_uint64_t>> special;
    for (const relationship& r : main_rels.relationships) {
        main_ids.insert(r.id);
        if (r.external || !r.target_entry || *r.target_entry == main) continue;
        bool seen = false;
        for (const auto& s : special) seen = seen || s.second == *r.target_entry;
        if (!seen && is_read_here(r.kind)) special.emplace_back(r.kind, *r.target_entry);
    }
    settings_notes settings;
    for (const auto& [kind, i] : special) {
        if (kind == relationship_kind::settings) {
            settings = read_settings_notes(parse_entry(package, i).get());
        }
    }
    for (const auto& [kind, i] : special) {
        const std::string& name = package.entries()[i].name;
        switch (kind) {
            case relationship_kind::footnotes:
            case relationship_kind::endnotes:
            case relationship_kind::comments:
                if (auto p = read_notes_part(package, i, kind, settings, stop)) {
                    notes_parts.push_back(std::move(*p));
                }
                break;
            case relationship_kind::comments_extended:
            case relationship_kind::comments_ids:
            case relationship_kind::comments_extensible:
                if (auto p =
                        read_comments_companion(parse_entry(package, i).get(), name, i, kind)) {
                    companions.push_back(std::move(*p));
                }
                break;
            case relationship_kind::people:
                if (auto p = read_people_part(parse_entry(package, i).get(), name, i)) {
                    people.push_back(std::move(*p));
                }
                break;
            case relationship_kind::header_footer:
                if (!story_refs.contains(i)) {
                    story_refs.emplace(i, read_story_references(parse_entry(package, i).get()));
                }
                break;
            default:
                break;
        }
    }

    graph.emplace(manifest, package, main,
                  [this](std::size_t node, const part_relationships& read) {
                      return node == manifest.package_node() || is_notes_part(node) ||
                             has_folder_relative(read);
                  });
    folder_relative = folder_relative_targets(*graph, package);

    types = manifest.types(package);
    const std::string main_rels_name = relationships_part_of(main_name);
    if (types && !main_rels.entry) {
        main_rels_override = override_for_new_relationships(
            *types, main_rels_name, std::string(manifest.name_of(types->entry)));
    }
}

package_pruner::package_pruner(const zip_package& package, const zip_entry& main_part)
    : package_pruner(package, main_part, package_manifest(package)) {}
package_pruner::package_pruner(const zip_package& package, const zip_entry& main_part,
                               package_manifest manifest, const stop_request& stop)
    : source_(std::make_unique<const source>(package, main_part, std::move(manifest), stop)) {}
// Defaulted here and not in the header, because destroying or replacing the unique_ptr needs the
// complete type `source`.
package_pruner::~package_pruner() = default;
package_pruner::package_pruner(package_pruner&&) noexcept = default;
package_pruner& package_pruner::operator=(package_pruner&&) noexcept = default;

const std::set<std::string>& package_pruner::main_relationship_ids() const {
    return source_->main_ids;
}

bool package_pruner::has_folder_relative_targets() const {
    for (const auto& [node, relative] : source_->folder_relative) {
        if (std::find(relative.begin(), relative.end(), true) != relative.end()) return true;
    }
    return false;
}

void package_pruner::source::refuse_taken_ids(const std::vector<added_relationship>& added) const {
    std::set<std::string> ids;
    for (const auto& a : added) {
        if (main_ids.contains(a.id) || !ids.insert(a.id).second) {
            throw error("the relationship id " + a.id + " is already taken in " +
                        relationships_part_of(main_name));
        }
    }
}

package_pruner::kept_content package_pruner::source::named_content(
    const part_references& refs) const {
    // The main part's relationships that the body names, or that stay whatever it names; the
    // notes and comments named by the body, by the headers and footers that stay, and by the
    // notes that stay.
    const std::vector<relationship>& main_rels = graph->relationships_of(main);
    kept_content kept;
    kept.main_relationships.assign(main_rels.size(), true);
    std::vector<const part_references*> naming = {&refs};
    for (std::size_t i = 0; i < main_rels.size(); ++i) {
        const relationship& r = main_rels[i];
        if (dropped_when_unnamed(r.kind)) {
            kept.main_relationships[i] = refs.relationship_ids.contains(r.id);
        }
        if (kept.main_relationships[i] && r.kind == relationship_kind::header_footer &&
            r.target_entry) {
            if (auto it = story_refs.find(*r.target_entry); it != story_refs.end()) {
                naming.push_back(&it->second);
            }
        }
    }
    kept.notes = kept_notes(notes_parts, naming);
    return kept;
}

void package_pruner::source::keep_comments(const part_references& refs, kept_content& kept) const {
    // A reply goes with the comment it answers. The comments part and what describes its
    // comments go when no comment stays.
    for (std::size_t p = 0; p < notes_parts.size(); ++p) {
        const notes_part& part = notes_parts[p];
        if (part.kind != relationship_kind::comments) continue;
        kept.comments_part_read = true;
        std::vector<std::vector<std::string>> para_ids;
        for (const note& n : part.notes) para_ids.push_back(n.para_ids());
        kept.notes[p] = without_orphaned_replies(para_ids, std::move(kept.notes[p]), companions);
        for (std::size_t i = 0; i < kept.notes[p].size(); ++i) {
            if (!kept.notes[p][i]) continue;
            kept.comment_kept = true;
            kept.para_ids.insert(part.notes[i].para_ids().begin(), part.notes[i].para_ids().end());
            if (part.notes[i].author()) kept.authors.insert(*part.notes[i].author());
        }
    }
    const std::vector<relationship>& main_rels = graph->relationships_of(main);
    for (std::size_t i = 0; i < main_rels.size(); ++i) {
        const relationship& r = main_rels[i];
        if (r.kind == relationship_kind::comments) {
            bool has_kept = true;  // a comments part not read is not ours to judge
            for (std::size_t p = 0; p < notes_parts.size(); ++p) {
                if (r.target_entry && notes_parts[p].entry == *r.target_entry) {
                    has_kept = false;
                    for (bool k : kept.notes[p]) has_kept = has_kept || k;
                }
            }
            kept.main_relationships[i] = has_kept || refs.relationship_ids.contains(r.id);
        } else if (describes_comments(r.kind)) {
            kept.main_relationships[i] = !kept.comments_part_read || kept.comment_kept ||
                                         refs.relationship_ids.contains(r.id);
        }
    }
}

kept_relationships package_pruner::source::kept_relationships_of(const kept_content& kept) const {
    // Which relationships each part keeps: all of them but for the main part and the notes and
    // comments parts, whose relationships stay when their kept content names them, and the
    // package root, which loses its signatures.
    kept_relationships kept_rels;
    kept_rels[main] = kept.main_relationships;
    for (std::size_t p = 0; p < notes_parts.size(); ++p) {
        const notes_part& part = notes_parts[p];
        if (part.entry == main) continue;
        std::set<std::string> named = part.outside_notes.relationship_ids;
        for (std::size_t i = 0; i < part.notes.size(); ++i) {
            if (!kept.notes[p][i]) continue;
            const auto& ids = part.notes[i].references().relationship_ids;
            named.insert(ids.begin(), ids.end());
        }
        const auto& rels = graph->relationships_of(part.entry);
        std::vector<bool> keep(rels.size(), true);
        for (std::size_t i = 0; i < rels.size(); ++i) {
            if (dropped_when_unnamed(rels[i].kind)) keep[i] = named.contains(rels[i].id);
        }
        kept_rels[part.entry] = std::move(keep);
    }
    if (auto keep = without_signatures(graph->relationships_of(graph->root()))) {
        kept_rels[graph->root()] = std::move(*keep);
    }
    return kept_rels;
}

std::vector<bool> package_pruner::source::reached_entries(
    const kept_relationships& kept_rels, const std::vector<added_relationship>& added) const {
    // What the part's copy reaches from the package root.
    std::vector<zip_uint64_t> added_parts;
    for (const auto& a : added) {
        if (a.external) continue;
        if (auto i = manifest.entry_named(resolve_part_target(main_name, a.target))) {
            added_parts.push_back(*i);
        }
    }
    const std::vector<bool> reached = graph->reached(kept_rels, added_parts);
    std::vector<bool> keep(manifest.entry_count());
    for (std::size_t i = 0; i < keep.size(); ++i) {
        keep[i] = !graph->reached_in_source(i) || reached[i];
    }
    if (types) keep[types->entry] = true;
    return keep;
}

void package_pruner::source::rewrite_notes_and_comments(const kept_content& kept,
                                                        package_selection& out) const {
    // The notes and comments parts, and what describes the comments, without what went.
    for (std::size_t p = 0; p < notes_parts.size(); ++p) {
        const notes_part& part = notes_parts[p];
        if (!out.keep[part.entry]) continue;
        std::vector<bool> kept_children(part.note_at.size(), true);
        for (std::size_t c = 0; c < part.note_at.size(); ++c) {
            if (part.note_at[c] && !kept.notes[p][*part.note_at[c]]) kept_children[c] = false;
        }
        if (auto text = part.without_children(kept_children)) {
            out.replaced[part.entry] = std::move(*text);
        }
    }
    const std::set<std::string> kept_durable_ids = durable_ids_of(companions, kept.para_ids);
    for (const auto& part : companions) {
        if (!out.keep[part.entry]) continue;
        if (auto text = without_children(
                part.text, kept_companion_children(part, kept.para_ids, kept_durable_ids))) {
            out.replaced[part.entry] = std::move(*text);
        }
    }
    if (kept.comments_part_read) {
        for (const auto& part : people) {
            if (!out.keep[part.entry]) continue;
            if (auto text = without_children(part.text, kept_persons(part, kept.authors))) {
                out.replaced[part.entry] = std::move(*text);
            }
        }
    }
}

package_selection package_pruner::select(const part_references& refs,
                                         const std::vector<added_relationship>& added,
                                         const std::string& source_folder) const {
    const source& s = *source_;
    s.refuse_taken_ids(added);
    kept_content kept = s.named_content(refs);
    s.keep_comments(refs, kept);
    const kept_relationships kept_rels = s.kept_relationships_of(kept);

    package_selection out;
    out.keep = s.reached_entries(kept_rels, added);
    s.rewrite_relationships_parts(kept_rels, added, source_folder, out);
    bool main_rels_added = false;
    if (!s.graph->read_of(s.main)->entry && !added.empty()) {
        const std::string name = relationships_part_of(s.main_name);
        out.added[name] = new_relationships_part(added, name);
        main_rels_added = true;
    }
    s.rewrite_notes_and_comments(kept, out);

    // The content types, without the overrides of parts that went.
    if (s.types) {
        if (auto text = rewritten_content_types(
                *s.types, out.keep,
                main_rels_added ? s.main_rels_override : std::optional<std::string>{})) {
            out.replaced[s.types->entry] = std::move(*text);
        }
    }
    return out;
}

}  // namespace quirelane::document
