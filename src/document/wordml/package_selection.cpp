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

    bool is_notes_part(std::size_t node) const {
        for (const auto& p : notes_parts) {
            if (p.entry == node) return true;
        }
        return false;
    }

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

package_selection package_pruner::select(const part_references& refs,
                                         const std::vector<added_relationship>& added,
                                         const std::string& source_folder) const {
    const source& s = *source_;
    {
        std::set<std::string> ids;
        for (const auto& a : added) {
            if (s.main_ids.contains(a.id) || !ids.insert(a.id).second) {
                throw error("the relationship id " + a.id + " is already taken in " +
                            relationships_part_of(s.main_name));
            }
        }
    }
    const package_graph& graph = *s.graph;
    const std::vector<relationship>& main_rels = graph.relationships_of(s.main);

    // The main part's relationships that the body names, or that stay whatever it names; the
    // notes and comments named by the body, by the headers and footers that stay, and by the
    // notes that stay.
    std::vector<bool> keep_main(main_rels.size(), true);
    std::vector<const part_references*> naming = {&refs};
    for (std::size_t i = 0; i < main_rels.size(); ++i) {
        const relationship& r = main_rels[i];
        if (dropped_when_unnamed(r.kind)) keep_main[i] = refs.relationship_ids.contains(r.id);
        if (keep_main[i] && r.kind == relationship_kind::header_footer && r.target_entry) {
            if (auto it = s.story_refs.find(*r.target_entry); it != s.story_refs.end()) {
                naming.push_back(&it->second);
            }
        }
    }
    std::vector<std::vector<bool>> kept = kept_notes(s.notes_parts, naming);

    // A reply goes with the comment it answers. The comments part and what describes its
    // comments go when no comment stays.
    bool comments_part_read = false;
    bool comment_kept = false;
    std::set<std::string> kept_para_ids, kept_authors;
    for (std::size_t p = 0; p < s.notes_parts.size(); ++p) {
        const notes_part& part = s.notes_parts[p];
        if (part.kind != relationship_kind::comments) continue;
        comments_part_read = true;
        std::vector<std::vector<std::string>> para_ids;
        for (const note& n : part.notes) para_ids.push_back(n.para_ids());
        kept[p] = without_orphaned_replies(para_ids, std::move(kept[p]), s.companions);
        for (std::size_t i = 0; i < kept[p].size(); ++i) {
            if (!kept[p][i]) continue;
            comment_kept = true;
            kept_para_ids.insert(part.notes[i].para_ids().begin(), part.notes[i].para_ids().end());
            if (part.notes[i].author()) kept_authors.insert(*part.notes[i].author());
        }
    }
    for (std::size_t i = 0; i < main_rels.size(); ++i) {
        const relationship& r = main_rels[i];
        if (r.kind == relationship_kind::comments) {
            bool has_kept = true;  // a comments part not read is not ours to judge
            for (std::size_t p = 0; p < s.notes_parts.size(); ++p) {
                if (r.target_entry && s.notes_parts[p].entry == *r.target_entry) {
                    has_kept = false;
                    for (bool k : kept[p]) has_kept = has_kept || k;
                }
            }
            keep_main[i] = has_kept || refs.relationship_ids.contains(r.id);
        } else if (describes_comments(r.kind)) {
            keep_main[i] =
                !comments_part_read || comment_kept || refs.relationship_ids.contains(r.id);
        }
    }

    // Which relationships each part keeps: all of them but for the main part and the notes and
    // comments parts, whose relationships stay when their kept content names them, and the
    // package root, which loses its signatures.
    kept_relationships kept_rels;
    kept_rels[s.main] = keep_main;
    for (std::size_t p = 0; p < s.notes_parts.size(); ++p) {
        const notes_part& part = s.notes_parts[p];
        if (part.entry == s.main) continue;
        std::set<std::string> named = part.outside_notes.relationship_ids;
        for (std::size_t i = 0; i < part.notes.size(); ++i) {
            if (!kept[p][i]) continue;
            const auto& ids = part.notes[i].references().relationship_ids;
            named.insert(ids.begin(), ids.end());
        }
        const auto& rels = graph.relationships_of(part.entry);
        std::vector<bool> keep(rels.size(), true);
        for (std::size_t i = 0; i < rels.size(); ++i) {
            if (dropped_when_unnamed(rels[i].kind)) keep[i] = named.contains(rels[i].id);
        }
        kept_rels[part.entry] = std::move(keep);
    }
    if (auto keep = without_signatures(graph.relationships_of(graph.root()))) {
        kept_rels[graph.root()] = std::move(*keep);
    }

    // What the part's copy reaches from the package root.
    std::vector<zip_uint64_t> added_parts;
    for (const auto& a : added) {
        if (a.external) continue;
        if (auto i = s.manifest.entry_named(resolve_part_target(s.main_name, a.target))) {
            added_parts.push_back(*i);
        }
    }
    const std::vector<bool> reached = graph.reached(kept_rels, added_parts);
    package_selection out;
    out.keep.resize(s.manifest.entry_count());
    for (std::size_t i = 0; i < out.keep.size(); ++i) {
        out.keep[i] = !graph.reached_in_source(i) || reached[i];
    }
    if (s.types) out.keep[s.types->entry] = true;

    s.rewrite_relationships_parts(kept_rels, added, source_folder, out);
    bool main_rels_added = false;
    if (!graph.read_of(s.main)->entry && !added.empty()) {
        const std::string name = relationships_part_of(s.main_name);
        out.added[name] = new_relationships_part(added, name);
        main_rels_added = true;
    }

    // The notes and comments parts, and what describes the comments, without what went.
    for (std::size_t p = 0; p < s.notes_parts.size(); ++p) {
        const notes_part& part = s.notes_parts[p];
        if (!out.keep[part.entry]) continue;
        std::vector<bool> kept_children(part.note_at.size(), true);
        for (std::size_t c = 0; c < part.note_at.size(); ++c) {
            if (part.note_at[c] && !kept[p][*part.note_at[c]]) kept_children[c] = false;
        }
        if (auto text = part.without_children(kept_children)) {
            out.replaced[part.entry] = std::move(*text);
        }
    }
    const std::set<std::string> kept_durable_ids = durable_ids_of(s.companions, kept_para_ids);
    for (const auto& part : s.companions) {
        if (!out.keep[part.entry]) continue;
        if (auto text = without_children(
                part.text, kept_companion_children(part, kept_para_ids, kept_durable_ids))) {
            out.replaced[part.entry] = std::move(*text);
        }
    }

    if (comments_part_read) {
        for (const auto& part : s.people) {
            if (!out.keep[part.entry]) continue;
            if (auto text = without_children(part.text, kept_persons(part, kept_authors))) {
                out.replaced[part.entry] = std::move(*text);
            }
        }
    }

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
