/*
 * Works out which entries of a zip package stay when only part of its main part's content is
 * copied, and rewrites the relationships, notes, comments and content types that must change with
 * it. Building the pruner reads what it needs from the archive once: main relationships, settings,
 * notes and headers, a walk of the package, content types. select() then works on that state
 * without the archive, so it can run repeatedly. It settles notes and comments first, then
 * relationships, then what those reach, because each result filters the next.
 */
#include "document/package_selection.h"

#include <libxml/xmlsave.h>

#include <deque>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "document/element_serialiser.h"
#include "document/error.h"
#include "document/package_manifest.h"
#include "document/part_names.h"
#include "document/part_text.h"
#include "document/xml_names.h"
#include "document/xml_parser.h"
#include "document/xml_walk.h"

namespace quirelane::document {
namespace {

// The namespaces of attributes holding a relationship id (r:id, r:embed...).
constexpr std::string_view id_namespaces[] = {
    transitional_relationships_namespace,
    strict_relationships_namespace,
};
// VML's o:relid also holds one.
constexpr std::string_view vml_office_namespace = "urn:schemas-microsoft-com:office:office";
constexpr std::string_view w14_namespace = "http://schemas.microsoft.com/office/word/2010/wordml";
constexpr std::string_view w15_namespace = "http://schemas.microsoft.com/office/word/2012/wordml";
constexpr std::string_view w16cid_namespace =
    "http://schemas.microsoft.com/office/word/2016/wordml/cid";
constexpr std::string_view w16cex_namespace =
    "http://schemas.microsoft.com/office/word/2018/wordml/cex";

// The kinds of the main part's relationships whose parts the pruner reads.
bool is_read_here(relationship_kind k) {
    // A part of another kind stays or goes whole: its content is not searched for references and
    // its text is not rewritten, though its relationships are still followed.
    switch (k) {
        case relationship_kind::settings:
        case relationship_kind::header_footer:
        case relationship_kind::footnotes:
        case relationship_kind::endnotes:
        case relationship_kind::comments:
        case relationship_kind::comments_extended:
        case relationship_kind::comments_ids:
        case relationship_kind::comments_extensible:
            return true;
        default:
            return false;
    }
}

// Relationships of these kinds stay only while kept content carries their id. With r:id="rId7"
// gone from everything kept, a named_by_id relationship rId7 goes too, whereas one of another
// kind, such as settings, stays without being named.
bool dropped_when_unnamed(relationship_kind k) {
    return k == relationship_kind::named_by_id || k == relationship_kind::header_footer;
}

// These parts are judged by the fate of the comments part, not by an id in the text.
bool describes_comments(relationship_kind k) {
    return k == relationship_kind::comments_extended || k == relationship_kind::comments_ids ||
           k == relationship_kind::comments_extensible;
}

// The last argument has libxml2 replace entity references by their text. The string it returns is
// allocated, so it is owned by xml_char_ptr and copied out.
std::string attribute_text(const xmlAttr* a) {
    const xml_char_ptr value(xmlNodeListGetString(a->doc, a->children, 1));
    return std::string(as_view(value.get()));
}

// A relationships part's root with no children, in the relationships namespace bound to
// `prefix` (none: the default namespace).
xmlNode* new_relationships_root(xmlDoc* doc, const std::optional<std::string>& prefix,
                                const std::string& name) {
    return new_root(doc, "Relationships", relationships_namespace, prefix, name);
}

// The element takes the root's own namespace object, so it carries the same prefix as the root.
// TargetMode is written for external targets only; without it a target counts as internal.
xmlNode* add_relationship_element(xmlNode* root, const added_relationship& r,
                                  const std::string& name) {
    xmlNode* e = made(xmlNewChild(root, root->ns, as_xml("Relationship"), nullptr), name);
    made(xmlNewProp(e, as_xml("Id"), as_xml(r.id.c_str())), name);
    made(xmlNewProp(e, as_xml("Type"), as_xml(r.type.c_str())), name);
    made(xmlNewProp(e, as_xml("Target"), as_xml(r.target.c_str())), name);
    if (r.external) made(xmlNewProp(e, as_xml("TargetMode"), as_xml("External")), name);
    return e;
}

// A note or comment of a notes or comments part.
struct note {
    // Empty when the element has no id. Ids may repeat within a part, so this is not a key.
    std::string id;
    // Notes marked so are kept by every selection, whether or not anything refers to them.
    bool always = false;  // a separator, or named by the settings
    part_references refs;
    std::vector<std::string> para_ids;  // of a comment's paragraphs (w14:paraId)
};

// One footnotes, endnotes or comments part, cut at the children of its root so that single notes
// can be left out while the rest of the text stays as it is.
struct notes_part {
    zip_uint64_t entry = 0;
    relationship_kind kind = relationship_kind::footnotes;
    part_text text;
    // Has one slot for each child of the root, text and comments included, in document order:
    // white space, note, white space, note gives none, 0, none, 1. select() sizes the list it
    // hands to text.render() by it, so the two must stay in step.
    std::vector<std::optional<std::size_t>> note_at;  // by child: the note it is
    std::vector<note> notes;
    // Positions in `notes` by id. A list, because several notes may share an id; all of them stay
    // when the id is wanted.
    std::unordered_map<std::string, std::vector<std::size_t>> by_id;
    part_references outside_notes;  // what the rest of the part refers to (its r:ids stay)
};

// commentsExtended, commentsIds or commentsExtensible: one child per comment.
struct comments_companion {
    zip_uint64_t entry = 0;
    relationship_kind kind = relationship_kind::comments_extended;
    part_text text;
    // By child: the paragraph id it belongs to (the durable id for commentsExtensible).
    std::vector<std::optional<std::string>> key;
    // Runs parallel to `key`, and is empty at each position of the other two kinds.
    std::vector<std::optional<std::string>> durable_id;  // commentsIds only
};

}  // namespace

// All that select() works from, unchanged once built. `nodes` and `types` point into `manifest`,
// so this object must stay where it is; the pruner holds it by pointer, and moving a pruner leaves
// it in place.
struct package_pruner::source {
    // The package being read, while the pruner is made; select() needs only the entries' names.
    const zip_package* package;
    package_manifest manifest;
    // Kept apart from the package because select() needs it after `package` is cleared. It also
    // serves as the index of the package root, one past the last entry.
    std::size_t entry_count;
    zip_uint64_t main = 0;
    std::string main_name;
    // By entry index, then the package root: the relationships read and followed, nullptr for a
    // part without them.
    std::vector<const part_relationships*> nodes;
    // Indexed like `nodes`. Relationships parts are marked along with the part they belong to. An
    // entry left false here is kept by every selection.
    std::vector<bool> reached_in_source;
    // Their targets are followed in each selection, so that an unreached part does not lose
    // something it relates to.
    std::vector<std::size_t> orphans_with_rels;  // unreached parts whose relationships we follow
    std::set<std::string> main_ids;
    // Ids that the settings list under footnotePr and endnotePr. They must be complete before the
    // notes are read, since read_notes() turns them into note::always.
    std::set<std::string> settings_footnotes, settings_endnotes;
    std::vector<notes_part> notes_parts;
    std::vector<comments_companion> companions;
    std::unordered_map<zip_uint64_t, part_references> story_refs;  // headers and footers
    // Null when the manifest has no content types for the package; select() then leaves them
    // alone.
    const content_types* types = nullptr;
    // The content types' override for a relationships part of the main part that the source
    // lacks, when relationships are added to it.
    std::optional<std::string> main_rels_override;

    source(const zip_package& pkg, const zip_entry& main_part, package_manifest&& parts);

    std::size_t root() const { return entry_count; }
    // Usable only while `package` is set, that is, during construction; select() takes names from
    // the manifest instead. It relies on an entry's index being its position in entries().
    const zip_entry& entry(zip_uint64_t i) const { return package->entries()[i]; }
    const std::vector<relationship>& relationships_of(std::size_t node) const {
        // A lasting empty list, so that a part without relationships can also be answered by
        // reference.
        static const std::vector<relationship> none;
        return nodes[node] ? nodes[node]->relationships : none;
    }
    std::optional<zip_uint64_t> relationships_entry_of(std::size_t node) const {
        return nodes[node] ? nodes[node]->entry : std::nullopt;
    }
    void read_relationships(std::size_t node, bool keep_text);
    void read_settings(zip_uint64_t i);
    void read_notes(zip_uint64_t i, relationship_kind kind);
    void read_companion(zip_uint64_t i, relationship_kind kind);
    void read_story(zip_uint64_t i);
    void read_content_types();
    // Gives a true answer only after the notes and comments parts have been read, which is why the
    // constructor reads them before its walk.
    bool is_notes_part(std::size_t node) const {
        for (const auto& p : notes_parts) {
            if (p.entry == node) return true;
        }
        return false;
    }
};

namespace {

xml_doc_ptr parse_entry(const zip_package& pkg, const zip_entry& e) {
    return parse_xml(read_xml_part(pkg, e), e.name);
}

}  // namespace

// Keeps a pointer to what the manifest holds rather than a copy. `keep_text` is asked for only
// where select() may cut relationships: the main part and the notes and comments parts. A part
// with no relationships part is fine; one whose root is something else throws, before `nodes` is
// set.
void package_pruner::source::read_relationships(std::size_t node, bool keep_text) {
    const part_relationships& read = manifest.relationships(*package, node, keep_text);
    if (read.entry && !read.root_is_relationships) {
        throw error("damaged package: " + entry(*read.entry).name + " is not a relationships part");
    }
    nodes[node] = &read;
}

// A root that is not a settings element in a main namespace adds nothing and is no error.
void package_pruner::source::read_settings(zip_uint64_t i) {
    xml_doc_ptr doc = parse_entry(*package, entry(i));
    xmlNode* root = xmlDocGetRootElement(doc.get());
    if (!root || !root->ns || !is_main_namespace(as_view(root->ns->href))) return;
    // The root's own namespace is used for the elements and attributes below it, so the code works
    // with whichever main namespace the document uses.
    const std::string ns(as_view(root->ns->href));
    if (!is_element(root, ns, "settings")) return;
    for (xmlNode* c = root->children; c; c = c->next) {
        const bool footnotes = is_element(c, ns, "footnotePr");
        if (!footnotes && !is_element(c, ns, "endnotePr")) continue;
        for (xmlNode* n = c->children; n; n = n->next) {
            if (!is_element(n, ns, footnotes ? "footnote" : "endnote")) continue;
            // With a footnote of id "-1" listed under footnotePr, "-1" goes into
            // settings_footnotes, and the note of that id stays even if no text refers to it, so
            // the settings never name a note that was cut.
            if (auto id = attribute(n, ns, "id")) {
                (footnotes ? settings_footnotes : settings_endnotes).insert(*id);
            }
        }
    }
}

// Records each note with the references inside it. A part with an unexpected root is not recorded
// at all, and select() then does not rewrite it.
void package_pruner::source::read_notes(zip_uint64_t i, relationship_kind kind) {
    xml_doc_ptr doc = parse_entry(*package, entry(i));
    xmlNode* root = xmlDocGetRootElement(doc.get());
    if (!root || !root->ns || !is_main_namespace(as_view(root->ns->href))) return;
    const std::string ns(as_view(root->ns->href));
    const char* root_name = kind == relationship_kind::footnotes  ? "footnotes"
                            : kind == relationship_kind::endnotes ? "endnotes"
                                                                  : "comments";
    const char* note_name = kind == relationship_kind::footnotes  ? "footnote"
                            : kind == relationship_kind::endnotes ? "endnote"
                                                                  : "comment";
    if (!is_element(root, ns, root_name)) return;
    // Comments have no such list in the settings, so a null pointer here also means that no
    // comment is kept unconditionally.
    const std::set<std::string>* named_by_settings =
        kind == relationship_kind::footnotes  ? &settings_footnotes
        : kind == relationship_kind::endnotes ? &settings_endnotes
                                              : nullptr;

    notes_part p;
    p.entry = i;
    p.kind = kind;
    for (xmlNode* c = root->children; c; c = c->next) {
        // Children that are not notes still take a slot in note_at. What the elements among them
        // refer to counts as used in every selection.
        if (!is_element(c, ns, note_name)) {
            p.note_at.emplace_back();
            if (c->type == XML_ELEMENT_NODE) add_part_references(c, p.outside_notes);
            continue;
        }
        note n;
        n.id = attribute(c, ns, "id").value_or("");
        // Separators are used by the page layout and no reference in the text names them, so
        // judging them by references would lose them.
        if (named_by_settings) {
            const std::string type = attribute(c, ns, "type").value_or("");
            n.always = type == "separator" || type == "continuationSeparator" ||
                       type == "continuationNotice" || named_by_settings->contains(n.id);
        }
        add_part_references(c, n.refs);
        if (kind == relationship_kind::comments) {
            // Walks the comment with its descendants, since w14:paraId sits on the paragraphs
            // inside it. The companion parts name comments by these ids and not by the comment's
            // own id.
            for (xmlNode* e = c; e; e = next_element(e, c)) {
                for (xmlAttr* a = e->properties; a; a = a->next) {
                    if (a->ns && as_view(a->ns->href) == w14_namespace &&
                        as_view(a->name) == "paraId") {
                        n.para_ids.push_back(attribute_text(a));
                    }
                }
            }
        }
        // The position is taken before the note is appended, so p.notes.size() is the index the
        // note is about to get.
        p.by_id[n.id].push_back(p.notes.size());
        p.note_at.emplace_back(p.notes.size());
        p.notes.push_back(std::move(n));
    }
    // The document is freed on return; what select() needs later is the text cut here.
    p.text = split_at_root_children(doc.get(), entry(i).name);
    notes_parts.push_back(std::move(p));
}

// Reads the three companion parts with one loop, driven by a table of their names. commentsIds is
// the one that has both ids, and so links the paragraph ids of the other parts to durable ids.
void package_pruner::source::read_companion(zip_uint64_t i, relationship_kind kind) {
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
    xml_doc_ptr doc = parse_entry(*package, entry(i));
    xmlNode* root = xmlDocGetRootElement(doc.get());
    // A part with another root is not recorded, so its text is left as it stands.
    if (!is_element(root, s.ns, s.root)) return;
    const std::string ns(s.ns);
    comments_companion p;
    p.entry = i;
    p.kind = kind;
    for (xmlNode* c = root->children; c; c = c->next) {
        const bool entry_element = is_element(c, s.ns, s.child);
        // A child without a key cannot be matched to a comment and stays in every selection. One
        // slot is added for each root child, to keep step with the pieces of the text.
        p.key.push_back(entry_element ? attribute(c, ns, s.key) : std::nullopt);
        p.durable_id.push_back(entry_element && s.durable ? attribute(c, ns, s.durable)
                                                          : std::nullopt);
    }
    p.text = split_at_root_children(doc.get(), entry(i).name);
    companions.push_back(std::move(p));
}

// Collects the notes and comments that a header or footer names. They count only in selections
// that keep that header or footer.
void package_pruner::source::read_story(zip_uint64_t i) {
    if (story_refs.contains(i)) return;
    xml_doc_ptr doc = parse_entry(*package, entry(i));
    part_references refs;
    if (xmlNode* root = xmlDocGetRootElement(doc.get())) add_part_references(root, refs);
    refs.relationship_ids.clear();  // its own relationships stay whole
    story_refs.emplace(i, std::move(refs));
}

// Finds the content types and prepares the override that a new relationships part would need, so
// that select() can add it without the package.
void package_pruner::source::read_content_types() {
    types = manifest.types(*package);
    if (!types) return;
    const std::string main_rels = relationships_part_of(main_name);
    bool main_rels_typed = false;
    for (const content_types::child& c : types->children) {
        if (c.kind == content_types::child_kind::override_part) {
            main_rels_typed |= fold_part_name(c.name) == fold_part_name(main_rels);
        } else if (c.kind == content_types::child_kind::default_extension) {
            main_rels_typed |= fold_part_name(c.name) == "rels";
        }
    }
    // No override is needed when the part already exists, or when its type is already given by an
    // override of its own or by the default for the extension "rels".
    if (manifest.entry_named(main_rels) || main_rels_typed) return;
    const std::string& name = entry(types->entry).name;
    // A scratch document, used only to get the text of one Override. Its root has the source
    // root's prefix, so the element can be placed among the existing children.
    const xml_doc_ptr doc(made(xmlNewDoc(as_xml("1.0")), name));
    xmlNode* root =
        new_root(doc.get(), "Types", content_types_namespace, types->text.root_prefix, name);
    xmlNode* o = made(xmlNewChild(root, root->ns, as_xml("Override"), nullptr), name);
    made(xmlNewProp(o, as_xml("PartName"), as_xml(("/" + main_rels).c_str())), name);
    made(xmlNewProp(o, as_xml("ContentType"),
                    as_xml(std::string(relationships_content_type).c_str())),
         name);
    element_serialiser serialiser;
    main_rels_override = std::string(serialiser.serialise(doc.get(), o));
}

// The order of the steps matters: main relationships, settings, notes and the rest, the walk,
// content types. `nodes` and `reached_in_source` have one slot more than there are entries, for
// the package root.
package_pruner::source::source(const zip_package& pkg, const zip_entry& main_part,
                               package_manifest&& parts)
    : package(&pkg),
      manifest(std::move(parts)),
      entry_count(pkg.entries().size()),
      main(main_part.index),
      main_name(main_part.name),
      nodes(pkg.entries().size() + 1, nullptr),
      reached_in_source(pkg.entries().size() + 1, false) {
    // The main part's relationships first: they say which parts are read here.
    read_relationships(main, true);
    // Each part is listed once, under the kind of the first relationship that leads to it; a later
    // relationship of another kind to the same part does not have it read again.
    std::vector<std::pair<relationship_kind, zip_uint64_t>> special;
    for (const relationship& r : relationships_of(main)) {
        main_ids.insert(r.id);
        // The id is recorded above even for relationships skipped here, because an added
        // relationship may not reuse any of them.
        if (r.external || !r.target_entry || *r.target_entry == main) continue;
        bool seen = false;
        for (const auto& s : special) seen = seen || s.second == *r.target_entry;
        if (!seen && is_read_here(r.kind)) {
            special.emplace_back(r.kind, *r.target_entry);
        }
    }
    // Settings go first wherever their relationship stands in the list, because read_notes() looks
    // up the ids they name.
    for (const auto& [kind, i] : special) {
        if (kind == relationship_kind::settings) read_settings(i);
    }
    for (const auto& [kind, i] : special) {
        switch (kind) {
            case relationship_kind::footnotes:
            case relationship_kind::endnotes:
            case relationship_kind::comments:
                read_notes(i, kind);
                break;
            case relationship_kind::comments_extended:
            case relationship_kind::comments_ids:
            case relationship_kind::comments_extensible:
                read_companion(i, kind);
                break;
            case relationship_kind::header_footer:
                read_story(i);
                break;
            default:
                break;
        }
    }

    // What the source reaches from its root, reading each reached part's relationships once.
    std::vector<bool> read(nodes.size(), false);
    // The main part's relationships were read at the start, but it must still pass through the
    // queue so that its targets are followed. That is why `read` is kept apart from
    // reached_in_source.
    read[main] = true;
    std::deque<std::size_t> queue{root(), main};
    reached_in_source[root()] = reached_in_source[main] = true;
    while (!queue.empty()) {
        const std::size_t at = queue.front();
        queue.pop_front();
        if (!read[at]) {
            read[at] = true;
            // Text is kept for notes and comments parts, whose relationships select() may cut.
            read_relationships(at, is_notes_part(at));
        }
        if (auto rels = relationships_entry_of(at)) reached_in_source[*rels] = true;
        for (const relationship& r : relationships_of(at)) {
            if (r.external || !r.target_entry || reached_in_source[*r.target_entry]) continue;
            // Marked when queued, not when taken out, so a part is queued once even if
            // relationships form a cycle.
            reached_in_source[*r.target_entry] = true;
            queue.push_back(*r.target_entry);
        }
    }
    // Parts the source already left unreached stay, and so does what they relate to. Their
    // relationships are read leniently: nothing else in the package depends on them.
    for (std::size_t i = 0; i < entry_count; ++i) {
        if (reached_in_source[i]) continue;
        try {
            read_relationships(i, false);
        } catch (const error&) {
            nodes[i] = nullptr;
        }
        if (!relationships_of(i).empty()) orphans_with_rels.push_back(i);
    }
    // Must come before `package` is cleared, as it still reads entries and their names.
    read_content_types();
    package = nullptr;
}

// Adds what an element and its descendants refer to; null and nodes that are not elements add
// nothing. The sets only grow, so calls for several elements can share one `refs`.
void add_part_references(xmlNode* element, part_references& refs) {
    if (!element || element->type != XML_ELEMENT_NODE) return;
    for (xmlNode* n = element; n; n = next_element(n, element)) {
        for (xmlAttr* a = n->properties; a; a = a->next) {
            if (!a->ns) continue;
            const std::string_view href = as_view(a->ns->href);
            bool names_relationship = href == vml_office_namespace && as_view(a->name) == "relid";
            // The namespace alone decides here, so r:id, r:embed and r:link all count, on elements
            // of any vocabulary.
            for (std::string_view ns : id_namespaces) names_relationship |= href == ns;
            if (names_relationship) refs.relationship_ids.insert(attribute_text(a));
        }
        if (!n->ns || !is_main_namespace(as_view(n->ns->href))) continue;
        const std::string_view name = as_view(n->name);
        std::set<std::string>* ids =
            name == "footnoteReference"  ? &refs.footnote_ids
            : name == "endnoteReference" ? &refs.endnote_ids
            : name == "commentReference" || name == "commentRangeStart" || name == "commentRangeEnd"
                ? &refs.comment_ids
                : nullptr;
        if (!ids) continue;
        // The id is read in the element's own namespace. Both ends of a comment's range count as
        // well as its reference mark, so a comment stays even if only one end of its range was
        // copied.
        if (auto id = attribute(n, std::string(as_view(n->ns->href)), "id")) ids->insert(*id);
    }
}

package_pruner::package_pruner(const zip_package& package, const zip_entry& main_part)
    : package_pruner(package, main_part, package_manifest(package)) {}
package_pruner::package_pruner(const zip_package& package, const zip_entry& main_part,
                               package_manifest manifest)
    : source_(std::make_unique<const source>(package, main_part, std::move(manifest))) {}
package_pruner::~package_pruner() = default;
package_pruner::package_pruner(package_pruner&&) noexcept = default;
package_pruner& package_pruner::operator=(package_pruner&&) noexcept = default;

const std::set<std::string>& package_pruner::main_relationship_ids() const {
    return source_->main_ids;
}

// Takes what the copied body refers to and the relationships to add to the main part, and returns
// the entries to keep, the new text of those that change and any new part. Everything it changes
// is local, so one call does not affect the next.
package_selection package_pruner::select(const part_references& refs,
                                         const std::vector<added_relationship>& added) const {
    const source& s = *source_;
    {
        // An id must be new both to the source's main part, even if the relationship that has it
        // would be dropped, and among the added ones. Checked before any other work.
        std::set<std::string> ids;
        for (const auto& a : added) {
            if (s.main_ids.contains(a.id) || !ids.insert(a.id).second) {
                throw error("the relationship id " + a.id + " is already taken in " +
                            relationships_part_of(s.main_name));
            }
        }
    }
    const std::vector<relationship>& main_rels = s.relationships_of(s.main);

    // The notes and comments that stay: those named by the body, by the headers and footers
    // that stay, and by the notes that stay, with the separators.
    std::set<std::string> wanted[3] = {refs.footnote_ids, refs.endnote_ids, refs.comment_ids};
    auto slot = [](relationship_kind k) {
        return k == relationship_kind::footnotes ? 0 : k == relationship_kind::endnotes ? 1 : 2;
    };
    std::vector<std::vector<bool>> kept_notes(s.notes_parts.size());
    std::vector<std::pair<std::size_t, std::size_t>> work;
    // Each note enters `work` once at most, so notes that refer to each other do not keep the loop
    // running.
    auto keep_note = [&](std::size_t p, std::size_t i) {
        if (kept_notes[p][i]) return;
        kept_notes[p][i] = true;
        work.emplace_back(p, i);
    };
    // Looks through every part of that kind and keeps all notes with the id. An id that no note
    // has is remembered and otherwise ignored. It may be called only after kept_notes has been
    // sized for all parts.
    auto want = [&](int k, const std::string& id) {
        if (!wanted[k].insert(id).second) return;
        for (std::size_t p = 0; p < s.notes_parts.size(); ++p) {
            if (slot(s.notes_parts[p].kind) != k) continue;
            const auto it = s.notes_parts[p].by_id.find(id);
            if (it == s.notes_parts[p].by_id.end()) continue;
            for (std::size_t i : it->second) keep_note(p, i);
        }
    };
    auto want_all = [&](const part_references& r) {
        for (const auto& id : r.footnote_ids) want(0, id);
        for (const auto& id : r.endnote_ids) want(1, id);
        for (const auto& id : r.comment_ids) want(2, id);
    };
    for (std::size_t p = 0; p < s.notes_parts.size(); ++p) {
        const notes_part& part = s.notes_parts[p];
        kept_notes[p].assign(part.notes.size(), false);
        for (std::size_t i = 0; i < part.notes.size(); ++i) {
            if (part.notes[i].always || wanted[slot(part.kind)].contains(part.notes[i].id)) {
                keep_note(p, i);
            }
        }
    }
    // A first decision by id; comments and their companions are decided again further down, once
    // it is known which comments stay.
    std::vector<bool> keep_main(main_rels.size(), true);
    for (std::size_t i = 0; i < main_rels.size(); ++i) {
        const relationship& r = main_rels[i];
        if (dropped_when_unnamed(r.kind)) keep_main[i] = refs.relationship_ids.contains(r.id);
        if (keep_main[i] && r.kind == relationship_kind::header_footer && r.target_entry) {
            if (auto it = s.story_refs.find(*r.target_entry); it != s.story_refs.end()) {
                want_all(it->second);
            }
        }
    }
    // Follows references from kept notes until no new ones turn up. If the body names footnote 2
    // and that footnote holds comment 5, comment 5 is wanted here, and then whatever comment 5
    // names.
    while (!work.empty()) {
        const auto [p, i] = work.back();
        work.pop_back();
        want_all(s.notes_parts[p].notes[i].refs);
    }

    // The comments part and what describes its comments go when no comment stays.
    bool comments_part_read = false;
    // Covers all comments parts together: one kept comment in any of them keeps the companion
    // parts.
    bool comment_kept = false;
    std::set<std::string> kept_para_ids;
    for (std::size_t p = 0; p < s.notes_parts.size(); ++p) {
        if (s.notes_parts[p].kind != relationship_kind::comments) continue;
        comments_part_read = true;
        for (std::size_t i = 0; i < kept_notes[p].size(); ++i) {
            if (!kept_notes[p][i]) continue;
            comment_kept = true;
            const auto& ids = s.notes_parts[p].notes[i].para_ids;
            kept_para_ids.insert(ids.begin(), ids.end());
        }
    }
    // For a comments part with three comments, none of them kept, has_kept ends false and the
    // relationship goes, unless the body names its id directly. The companions go under the same
    // condition.
    for (std::size_t i = 0; i < main_rels.size(); ++i) {
        const relationship& r = main_rels[i];
        if (r.kind == relationship_kind::comments) {
            bool has_kept = true;  // a comments part not read is not ours to judge
            for (std::size_t p = 0; p < s.notes_parts.size(); ++p) {
                if (r.target_entry && s.notes_parts[p].entry == *r.target_entry) {
                    has_kept = false;
                    for (bool k : kept_notes[p]) has_kept = has_kept || k;
                }
            }
            keep_main[i] = has_kept || refs.relationship_ids.contains(r.id);
        } else if (describes_comments(r.kind)) {
            keep_main[i] =
                !comments_part_read || comment_kept || refs.relationship_ids.contains(r.id);
        }
    }

    // Which relationships each part keeps: all of them but for the main part and the notes and
    // comments parts, whose relationships stay when their kept content names them.
    std::unordered_map<std::size_t, std::vector<bool>> kept_rels;
    // Parts missing from this map keep all their relationships, which is how the walk below treats
    // them.
    kept_rels[s.main] = keep_main;
    for (std::size_t p = 0; p < s.notes_parts.size(); ++p) {
        const notes_part& part = s.notes_parts[p];
        if (part.entry == s.main) continue;
        // Starts with ids used outside the notes, since that content stays in every selection;
        // then come the ids used by kept notes only.
        std::set<std::string> named = part.outside_notes.relationship_ids;
        for (std::size_t i = 0; i < part.notes.size(); ++i) {
            if (!kept_notes[p][i]) continue;
            const auto& ids = part.notes[i].refs.relationship_ids;
            named.insert(ids.begin(), ids.end());
        }
        const auto& rels = s.relationships_of(part.entry);
        std::vector<bool> keep(rels.size(), true);
        for (std::size_t i = 0; i < rels.size(); ++i) {
            if (dropped_when_unnamed(rels[i].kind)) keep[i] = named.contains(rels[i].id);
        }
        kept_rels[part.entry] = std::move(keep);
    }

    // What the part's copy reaches from the package root.
    std::vector<bool> reached(s.nodes.size(), false);
    std::deque<std::size_t> queue{s.root(), s.main};
    reached[s.root()] = reached[s.main] = true;
    auto reach = [&](std::size_t i) {
        if (reached[i]) return;
        reached[i] = true;
        queue.push_back(i);
    };
    // Started from as well, so that their targets stay even when the main part no longer leads to
    // them.
    for (std::size_t i : s.orphans_with_rels) reach(i);
    // A target is resolved against the main part's name. One that is not an entry of this package
    // is left alone here; its relationship is still written.
    for (const auto& a : added) {
        if (a.external) continue;
        if (auto i = s.manifest.entry_named(resolve_part_target(s.main_name, a.target))) {
            reach(*i);
        }
    }
    while (!queue.empty()) {
        const std::size_t at = queue.front();
        queue.pop_front();
        if (auto rels = s.relationships_entry_of(at)) reached[*rels] = true;
        const auto filter = kept_rels.find(at);
        const std::vector<relationship>& rels = s.relationships_of(at);
        for (std::size_t i = 0; i < rels.size(); ++i) {
            const relationship& r = rels[i];
            if (r.external || !r.target_entry) continue;
            if (filter != kept_rels.end() && !filter->second[i]) continue;
            reach(*r.target_entry);
        }
    }

    package_selection out;
    out.keep.resize(s.entry_count);
    for (std::size_t i = 0; i < s.entry_count; ++i) {
        // An entry goes only if the source reached it and the copy does not. An image used by a
        // dropped header alone is true in the first list and false in the second, so it goes; a
        // file no relationship led to is false in the first and stays.
        out.keep[i] = !s.reached_in_source[i] || reached[i];
    }
    // Kept even if some relationship in the source had led to it and was then dropped.
    if (s.types) out.keep[s.types->entry] = true;

    // The relationships parts that lost relationships or gained some.
    for (const auto& [part, keep] : kept_rels) {
        const part_relationships* n = s.nodes[part];
        const bool adding = part == s.main && !added.empty();
        // Passes over parts with no relationships part, with no text kept, or that are going
        // themselves, so `replaced` gets no text for an entry that is dropped.
        if (!n || !n->text || !n->entry || !out.keep[*n->entry]) continue;
        std::vector<bool> kept_children(n->text->children.size(), true);
        bool changed = adding;
        for (std::size_t i = 0; i < keep.size(); ++i) {
            if (keep[i]) continue;
            // A relationship's position in the list need not be its position among the root's
            // children, so `child` gives the piece of text to leave out.
            kept_children[n->relationships[i].child] = false;
            changed = true;
        }
        if (!changed) continue;
        std::vector<std::string> extra;
        if (adding) {
            // The manifest is asked because the package pointer is already cleared.
            const std::string name(s.manifest.name_of(*n->entry));
            const xml_doc_ptr doc(made(xmlNewDoc(as_xml("1.0")), name));
            // Built with the prefix of the source's root, so that the new elements match the text
            // they are inserted into.
            xmlNode* root = new_relationships_root(doc.get(), n->text->root_prefix, name);
            element_serialiser serialiser;
            for (const auto& a : added) {
                extra.emplace_back(
                    serialiser.serialise(doc.get(), add_relationship_element(root, a, name)));
            }
        }
        out.replaced[*n->entry] = n->text->render(kept_children, extra);
    }
    bool main_rels_added = false;
    // With no relationships part to extend, a whole new one is written, in the default namespace
    // and marked standalone. It goes to `added`, by name, since it has no entry index in the
    // source.
    if (!s.relationships_entry_of(s.main) && !added.empty()) {
        const std::string name = relationships_part_of(s.main_name);
        const xml_doc_ptr doc(made(xmlNewDoc(as_xml("1.0")), name));
        doc->standalone = 1;
        xmlNode* root = new_relationships_root(doc.get(), std::nullopt, name);
        for (const auto& a : added) add_relationship_element(root, a, name);
        out.added[name] = serialised_document(doc.get(), name);
        main_rels_added = true;
    }

    // The notes and comments parts, and what describes the comments, without what went.
    for (std::size_t p = 0; p < s.notes_parts.size(); ++p) {
        const notes_part& part = s.notes_parts[p];
        if (!out.keep[part.entry]) continue;
        // Children that are not notes stay; only a note that was not kept is cut. A part that
        // loses nothing is not rendered, and so is left out of `replaced`.
        std::vector<bool> kept_children(part.note_at.size(), true);
        bool changed = false;
        for (std::size_t c = 0; c < part.note_at.size(); ++c) {
            if (part.note_at[c] && !kept_notes[p][*part.note_at[c]]) {
                kept_children[c] = false;
                changed = true;
            }
        }
        if (changed) out.replaced[part.entry] = part.text.render(kept_children);
    }
    // commentsExtensible knows comments by durable id alone, so the kept paragraph ids are
    // translated through commentsIds. If a kept comment has paraId 1A and commentsIds pairs 1A
    // with durableId 7C, the commentsExtensible child with 7C stays. All commentsIds parts must be
    // gone through before the loop that cuts.
    std::set<std::string> kept_durable_ids;
    for (const auto& part : s.companions) {
        if (part.kind != relationship_kind::comments_ids) continue;
        for (std::size_t c = 0; c < part.key.size(); ++c) {
            if (part.key[c] && kept_para_ids.contains(*part.key[c]) && part.durable_id[c]) {
                kept_durable_ids.insert(*part.durable_id[c]);
            }
        }
    }
    for (const auto& part : s.companions) {
        if (!out.keep[part.entry]) continue;
        // commentsExtended and commentsIds are matched by paragraph id. A child without a key
        // stays.
        const std::set<std::string>& kept_keys =
            part.kind == relationship_kind::comments_extensible ? kept_durable_ids : kept_para_ids;
        std::vector<bool> kept_children(part.key.size(), true);
        bool changed = false;
        for (std::size_t c = 0; c < part.key.size(); ++c) {
            if (part.key[c] && !kept_keys.contains(*part.key[c])) {
                kept_children[c] = false;
                changed = true;
            }
        }
        if (changed) out.replaced[part.entry] = part.text.render(kept_children);
    }

    // The content types, without the overrides of parts that went.
    if (const content_types* types = s.types) {
        std::vector<bool> kept_children(types->children.size(), true);
        bool changed = false;
        for (std::size_t c = 0; c < types->children.size(); ++c) {
            // Set when the child names an entry of the package. Children without it, such as
            // defaults for an extension, are kept.
            const auto& part = types->children[c].part;
            if (part && !out.keep[*part]) {
                kept_children[c] = false;
                changed = true;
            }
        }
        std::vector<std::string> extra;
        // Needed only when the relationships part is new; main_rels_override is empty when the
        // source already gives such a part its type.
        if (main_rels_added && s.main_rels_override) extra.push_back(*s.main_rels_override);
        if (changed || !extra.empty())
            out.replaced[types->entry] = types->text.render(kept_children, extra);
    }
    return out;
}

}  // namespace quirelane::document
