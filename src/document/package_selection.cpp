#include "document/package_selection.h"

#include <libxml/xmlsave.h>

#include <deque>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "document/element_serialiser.h"
#include "document/error.h"
#include "document/part_names.h"
#include "document/wordml_package.h"
#include "document/xml_names.h"
#include "document/xml_parser.h"
#include "document/xml_walk.h"

namespace quirelane::document {
namespace {

constexpr std::string_view relationships_namespace =
    "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr std::string_view content_types_namespace =
    "http://schemas.openxmlformats.org/package/2006/content-types";
constexpr std::string_view relationships_content_type =
    "application/vnd.openxmlformats-package.relationships+xml";
// The namespaces of attributes holding a relationship id (r:id, r:embed...).
constexpr std::string_view id_namespaces[] = {
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships",
    "http://purl.oclc.org/ooxml/officeDocument/relationships",
};
// VML's o:relid also holds one.
constexpr std::string_view vml_office_namespace = "urn:schemas-microsoft-com:office:office";
constexpr std::string_view w14_namespace = "http://schemas.microsoft.com/office/word/2010/wordml";
constexpr std::string_view w15_namespace = "http://schemas.microsoft.com/office/word/2012/wordml";
constexpr std::string_view w16cid_namespace =
    "http://schemas.microsoft.com/office/word/2016/wordml/cid";
constexpr std::string_view w16cex_namespace =
    "http://schemas.microsoft.com/office/word/2018/wordml/cex";

constexpr std::string_view office_type_prefixes[] = {
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/",
    "http://purl.oclc.org/ooxml/officeDocument/relationships/",
};
constexpr std::string_view microsoft_type_prefix = "http://schemas.microsoft.com/office/";

// Relationship types whose targets a part's content names by relationship id, so that a part
// not naming them does not need them. Any type not here stays whatever the body holds.
constexpr std::string_view types_named_by_id[] = {
    "image",          "hyperlink",   "chart",         "chartEx",           "oleObject",
    "package",        "diagramData", "diagramLayout", "diagramQuickStyle", "diagramColors",
    "diagramDrawing", "subDocument", "aFChunk",       "control",           "video",
    "audio",          "media",       "hdphoto",       "model3d",
};

enum class relationship_kind {
    other,  // stays
    named_by_id,
    header_footer,  // named by id from section properties
    settings,
    footnotes,
    endnotes,
    comments,
    comments_extended,
    comments_ids,
    comments_extensible,
};

relationship_kind kind_of(std::string_view type) {
    std::string_view name;
    for (std::string_view prefix : office_type_prefixes) {
        if (type.starts_with(prefix)) name = type.substr(prefix.size());
    }
    if (name.empty() && type.starts_with(microsoft_type_prefix)) {
        name = type.substr(type.rfind('/') + 1);
    }
    if (name.empty()) return relationship_kind::other;
    if (name == "header" || name == "footer") return relationship_kind::header_footer;
    if (name == "settings") return relationship_kind::settings;
    if (name == "footnotes") return relationship_kind::footnotes;
    if (name == "endnotes") return relationship_kind::endnotes;
    if (name == "comments") return relationship_kind::comments;
    if (name == "commentsExtended") return relationship_kind::comments_extended;
    if (name == "commentsIds") return relationship_kind::comments_ids;
    if (name == "commentsExtensible") return relationship_kind::comments_extensible;
    for (std::string_view t : types_named_by_id) {
        if (name == t) return relationship_kind::named_by_id;
    }
    return relationship_kind::other;
}

bool dropped_when_unnamed(relationship_kind k) {
    return k == relationship_kind::named_by_id || k == relationship_kind::header_footer;
}

bool describes_comments(relationship_kind k) {
    return k == relationship_kind::comments_extended || k == relationship_kind::comments_ids ||
           k == relationship_kind::comments_extensible;
}

std::string attribute_text(const xmlAttr* a) {
    const xml_char_ptr value(xmlNodeListGetString(a->doc, a->children, 1));
    return std::string(as_view(value.get()));
}

template <typename T>
T* made(T* p, const std::string& what) {
    if (!p) throw error("out of memory serialising " + what);
    return p;
}

// "%20" and the like decoded; a malformed escape stays as it is.
std::string percent_decoded(std::string_view name) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '%' && i + 2 < name.size() && hex(name[i + 1]) >= 0 &&
            hex(name[i + 2]) >= 0) {
            out += static_cast<char>(hex(name[i + 1]) * 16 + hex(name[i + 2]));
            i += 2;
        } else {
            out += name[i];
        }
    }
    return out;
}

// The whole document as text, without the line break the serialiser ends it with.
std::string dump(xmlDoc* doc, const std::string& name) {
    xmlChar* mem = nullptr;
    int size = 0;
    xmlDocDumpMemoryEnc(doc, &mem, &size, "UTF-8");
    const xml_char_ptr owned(mem);
    if (!mem) throw error("cannot serialise " + name);
    std::string text(reinterpret_cast<const char*>(mem), static_cast<std::size_t>(size));
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

constexpr std::string_view marker = "quirelane kept children 8d41c7b2";

// A part as the text of each child of its root and the text around them, so that the part
// holding only some of its root's children is a concatenation.
struct split_part {
    std::string before, after;
    std::vector<std::string> children;

    std::string render(const std::vector<bool>& kept,
                       const std::vector<std::string>& extra = {}) const {
        std::size_t size = before.size() + after.size();
        for (std::size_t i = 0; i < children.size(); ++i) {
            if (kept[i]) size += children[i].size();
        }
        for (const auto& e : extra) size += e.size();
        std::string out;
        out.reserve(size);
        out += before;
        for (std::size_t i = 0; i < children.size(); ++i) {
            if (kept[i]) out += children[i];
        }
        for (const auto& e : extra) out += e;
        out += after;
        return out;
    }
};

// Splits a parsed part at its root's children; the root loses them.
split_part split_at_root_children(xmlDoc* doc, const std::string& name) {
    xmlNode* root = xmlDocGetRootElement(doc);
    split_part part;
    element_serialiser serialiser;
    for (xmlNode* c = root->children; c; c = c->next) {
        part.children.emplace_back(serialiser.serialise(doc, c));
    }
    while (root->children) {
        const xml_node_ptr gone(root->children);
    }
    const xml_node_ptr mark(made(xmlNewDocComment(doc, as_xml(std::string(marker).c_str())), name));
    xmlAddChild(root, mark.get());
    const std::string text = dump(doc, name);
    const std::string comment = "<!--" + std::string(marker) + "-->";
    const auto at = text.find(comment);
    if (at == std::string::npos || text.find(comment, at + 1) != std::string::npos) {
        throw error("cannot serialise " + name);
    }
    part.before = text.substr(0, at);
    part.after = text.substr(at + comment.size());
    return part;
}

// A relationships part's root with no children, in the relationships namespace bound to
// `prefix` (none: the default namespace).
xmlNode* new_relationships_root(xmlDoc* doc, const std::optional<std::string>& prefix,
                                const std::string& name) {
    xmlNode* root = made(xmlNewDocNode(doc, nullptr, as_xml("Relationships"), nullptr), name);
    xmlDocSetRootElement(doc, root);
    xmlNs* ns = made(xmlNewNs(root, as_xml(std::string(relationships_namespace).c_str()),
                              prefix ? as_xml(prefix->c_str()) : nullptr),
                     name);
    xmlSetNs(root, ns);
    return root;
}

xmlNode* add_relationship_element(xmlNode* root, const added_relationship& r,
                                  const std::string& name) {
    xmlNode* e = made(xmlNewChild(root, root->ns, as_xml("Relationship"), nullptr), name);
    made(xmlNewProp(e, as_xml("Id"), as_xml(r.id.c_str())), name);
    made(xmlNewProp(e, as_xml("Type"), as_xml(r.type.c_str())), name);
    made(xmlNewProp(e, as_xml("Target"), as_xml(r.target.c_str())), name);
    if (r.external) made(xmlNewProp(e, as_xml("TargetMode"), as_xml("External")), name);
    return e;
}

struct relationship {
    std::string id;
    std::optional<zip_uint64_t> target;  // the entry of an internal target that exists
    bool external = false;
    relationship_kind kind = relationship_kind::other;
    std::size_t child = 0;  // its element's place among its root's children
};

// A part and its relationships; the package itself is one more, after the entries.
struct part_node {
    std::optional<zip_uint64_t> rels_entry;
    std::vector<relationship> rels;
};

// A relationships part that may be rewritten.
struct relationships_text {
    split_part text;
    std::optional<std::string> prefix;  // of its root element
};

// A note or comment of a notes or comments part.
struct note {
    std::string id;
    bool always = false;  // a separator, or named by the settings
    part_references refs;
    std::vector<std::string> para_ids;  // of a comment's paragraphs (w14:paraId)
};

struct notes_part {
    zip_uint64_t entry = 0;
    relationship_kind kind = relationship_kind::footnotes;
    split_part text;
    std::vector<std::optional<std::size_t>> note_at;  // by child: the note it is
    std::vector<note> notes;
    std::unordered_map<std::string, std::vector<std::size_t>> by_id;
    part_references outside_notes;  // what the rest of the part refers to (its r:ids stay)
};

// commentsExtended, commentsIds or commentsExtensible: one child per comment.
struct comments_companion {
    zip_uint64_t entry = 0;
    relationship_kind kind = relationship_kind::comments_extended;
    split_part text;
    // By child: the paragraph id it belongs to (the durable id for commentsExtensible).
    std::vector<std::optional<std::string>> key;
    std::vector<std::optional<std::string>> durable_id;  // commentsIds only
};

struct content_types_part {
    zip_uint64_t entry = 0;
    split_part text;
    std::vector<std::optional<zip_uint64_t>> override_of;  // by child: the entry it names
    // The child added for a relationships part of the main part that the source lacks.
    std::optional<std::size_t> main_rels_override;
};

}  // namespace

struct package_pruner::source {
    // The package being read, while the pruner is made; select() needs only the entries' names.
    const zip_package* package;
    std::vector<std::string> names;
    std::size_t entry_count;
    std::unordered_map<std::string, zip_uint64_t> by_name;
    zip_uint64_t main = 0;
    std::string main_name;
    std::vector<part_node> nodes;  // by entry index, then the package root
    std::vector<bool> reached_in_source;
    std::vector<std::size_t> orphans_with_rels;  // unreached parts whose relationships we follow
    std::set<std::string> main_ids;
    std::unordered_map<std::size_t, relationships_text> rewritable_rels;  // by part
    std::set<std::string> settings_footnotes, settings_endnotes;
    std::vector<notes_part> notes_parts;
    std::vector<comments_companion> companions;
    std::unordered_map<zip_uint64_t, part_references> story_refs;  // headers and footers
    std::optional<content_types_part> content_types;

    source(const zip_package& pkg, const zip_entry& main_part);

    std::size_t root() const { return entry_count; }
    std::optional<zip_uint64_t> entry_named(std::string_view name) const;
    const zip_entry& entry(zip_uint64_t i) const { return package->entries()[i]; }
    std::string_view name_of(std::size_t node) const {
        return node == root() ? std::string_view{} : std::string_view(names[node]);
    }
    void read_relationships(std::size_t node, bool keep_text);
    void read_settings(zip_uint64_t i);
    void read_notes(zip_uint64_t i, relationship_kind kind);
    void read_companion(zip_uint64_t i, relationship_kind kind);
    void read_story(zip_uint64_t i);
    void read_content_types();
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

std::optional<zip_uint64_t> package_pruner::source::entry_named(std::string_view name) const {
    if (name.empty()) return std::nullopt;
    if (auto it = by_name.find(fold_part_name(name)); it != by_name.end()) return it->second;
    if (name.find('%') != std::string_view::npos) {
        const std::string decoded = percent_decoded(name);
        if (auto it = by_name.find(fold_part_name(decoded)); it != by_name.end()) {
            return it->second;
        }
    }
    return std::nullopt;
}

void package_pruner::source::read_relationships(std::size_t node, bool keep_text) {
    const std::string part(name_of(node));
    const auto rels_entry = entry_named(relationships_part_of(part));
    if (!rels_entry) return;
    const zip_entry& e = entry(*rels_entry);
    xml_doc_ptr doc = parse_entry(*package, e);
    xmlNode* root = xmlDocGetRootElement(doc.get());
    if (!is_element(root, relationships_namespace, "Relationships")) {
        throw error("damaged package: " + e.name + " is not a relationships part");
    }
    part_node& n = nodes[node];
    n.rels_entry = rels_entry;
    std::size_t child = 0;
    for (xmlNode* c = root->children; c; c = c->next, ++child) {
        if (!is_element(c, relationships_namespace, "Relationship")) continue;
        const xml_char_ptr id(xmlGetProp(c, as_xml("Id")));
        const xml_char_ptr type(xmlGetProp(c, as_xml("Type")));
        const xml_char_ptr target(xmlGetProp(c, as_xml("Target")));
        const xml_char_ptr mode(xmlGetProp(c, as_xml("TargetMode")));
        relationship r;
        r.id = std::string(as_view(id.get()));
        r.kind = kind_of(as_view(type.get()));
        r.external = as_view(mode.get()) == "External";
        r.child = child;
        if (!r.external) r.target = entry_named(resolve_part_target(part, as_view(target.get())));
        n.rels.push_back(std::move(r));
    }
    if (keep_text) {
        relationships_text t;
        if (root->ns->prefix) t.prefix = std::string(as_view(root->ns->prefix));
        t.text = split_at_root_children(doc.get(), e.name);
        rewritable_rels[node] = std::move(t);
    }
}

void package_pruner::source::read_settings(zip_uint64_t i) {
    xml_doc_ptr doc = parse_entry(*package, entry(i));
    xmlNode* root = xmlDocGetRootElement(doc.get());
    if (!root || !root->ns || !is_main_namespace(as_view(root->ns->href))) return;
    const std::string ns(as_view(root->ns->href));
    if (!is_element(root, ns, "settings")) return;
    for (xmlNode* c = root->children; c; c = c->next) {
        const bool footnotes = is_element(c, ns, "footnotePr");
        if (!footnotes && !is_element(c, ns, "endnotePr")) continue;
        for (xmlNode* n = c->children; n; n = n->next) {
            if (!is_element(n, ns, footnotes ? "footnote" : "endnote")) continue;
            if (auto id = attribute(n, ns, "id")) {
                (footnotes ? settings_footnotes : settings_endnotes).insert(*id);
            }
        }
    }
}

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
    const std::set<std::string>* named_by_settings =
        kind == relationship_kind::footnotes  ? &settings_footnotes
        : kind == relationship_kind::endnotes ? &settings_endnotes
                                              : nullptr;

    notes_part p;
    p.entry = i;
    p.kind = kind;
    for (xmlNode* c = root->children; c; c = c->next) {
        if (!is_element(c, ns, note_name)) {
            p.note_at.emplace_back();
            if (c->type == XML_ELEMENT_NODE) add_part_references(c, p.outside_notes);
            continue;
        }
        note n;
        n.id = attribute(c, ns, "id").value_or("");
        if (named_by_settings) {
            const std::string type = attribute(c, ns, "type").value_or("");
            n.always = type == "separator" || type == "continuationSeparator" ||
                       type == "continuationNotice" || named_by_settings->contains(n.id);
        }
        add_part_references(c, n.refs);
        if (kind == relationship_kind::comments) {
            for (xmlNode* e = c; e; e = next_element(e, c)) {
                for (xmlAttr* a = e->properties; a; a = a->next) {
                    if (a->ns && as_view(a->ns->href) == w14_namespace &&
                        as_view(a->name) == "paraId") {
                        n.para_ids.push_back(attribute_text(a));
                    }
                }
            }
        }
        p.by_id[n.id].push_back(p.notes.size());
        p.note_at.emplace_back(p.notes.size());
        p.notes.push_back(std::move(n));
    }
    p.text = split_at_root_children(doc.get(), entry(i).name);
    notes_parts.push_back(std::move(p));
}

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
    if (!is_element(root, s.ns, s.root)) return;
    const std::string ns(s.ns);
    comments_companion p;
    p.entry = i;
    p.kind = kind;
    for (xmlNode* c = root->children; c; c = c->next) {
        const bool entry_element = is_element(c, s.ns, s.child);
        p.key.push_back(entry_element ? attribute(c, ns, s.key) : std::nullopt);
        p.durable_id.push_back(entry_element && s.durable ? attribute(c, ns, s.durable)
                                                          : std::nullopt);
    }
    p.text = split_at_root_children(doc.get(), entry(i).name);
    companions.push_back(std::move(p));
}

void package_pruner::source::read_story(zip_uint64_t i) {
    if (story_refs.contains(i)) return;
    xml_doc_ptr doc = parse_entry(*package, entry(i));
    part_references refs;
    if (xmlNode* root = xmlDocGetRootElement(doc.get())) add_part_references(root, refs);
    refs.relationship_ids.clear();  // its own relationships stay whole
    story_refs.emplace(i, std::move(refs));
}

void package_pruner::source::read_content_types() {
    const auto i = entry_named("[Content_Types].xml");
    if (!i) return;
    const zip_entry& e = entry(*i);
    xml_doc_ptr doc = parse_entry(*package, e);
    xmlNode* root = xmlDocGetRootElement(doc.get());
    if (!is_element(root, content_types_namespace, "Types")) {
        throw error("damaged package: " + e.name + " names no content types");
    }
    content_types_part ct;
    ct.entry = *i;
    const std::string main_rels = relationships_part_of(main_name);
    const bool main_rels_missing = !entry_named(main_rels);
    bool main_rels_typed = false;
    for (xmlNode* c = root->children; c; c = c->next) {
        std::optional<zip_uint64_t> named;
        if (is_element(c, content_types_namespace, "Override")) {
            const xml_char_ptr part(xmlGetProp(c, as_xml("PartName")));
            std::string_view name = as_view(part.get());
            if (name.starts_with('/')) name.remove_prefix(1);
            named = entry_named(name);
            if (fold_part_name(name) == fold_part_name(main_rels)) main_rels_typed = true;
        } else if (is_element(c, content_types_namespace, "Default")) {
            const xml_char_ptr extension(xmlGetProp(c, as_xml("Extension")));
            if (fold_part_name(as_view(extension.get())) == "rels") main_rels_typed = true;
        }
        ct.override_of.push_back(named);
    }
    if (main_rels_missing && !main_rels_typed) {
        xmlNode* o = made(xmlNewChild(root, root->ns, as_xml("Override"), nullptr), e.name);
        made(xmlNewProp(o, as_xml("PartName"), as_xml(("/" + main_rels).c_str())), e.name);
        made(xmlNewProp(o, as_xml("ContentType"),
                        as_xml(std::string(relationships_content_type).c_str())),
             e.name);
        ct.main_rels_override = ct.override_of.size();
        ct.override_of.emplace_back();
    }
    ct.text = split_at_root_children(doc.get(), e.name);
    content_types = std::move(ct);
}

package_pruner::source::source(const zip_package& pkg, const zip_entry& main_part)
    : package(&pkg),
      entry_count(pkg.entries().size()),
      main(main_part.index),
      main_name(main_part.name),
      nodes(pkg.entries().size() + 1),
      reached_in_source(pkg.entries().size() + 1, false) {
    for (const zip_entry& e : pkg.entries()) {
        by_name.emplace(fold_part_name(e.name), e.index);
        names.push_back(e.name);
    }

    // The main part's relationships first: they say which parts are read here.
    read_relationships(main, true);
    std::vector<std::pair<relationship_kind, zip_uint64_t>> special;
    for (const relationship& r : nodes[main].rels) {
        main_ids.insert(r.id);
        if (r.external || !r.target || *r.target == main) continue;
        bool seen = false;
        for (const auto& s : special) seen = seen || s.second == *r.target;
        if (!seen && r.kind != relationship_kind::other &&
            r.kind != relationship_kind::named_by_id) {
            special.emplace_back(r.kind, *r.target);
        }
    }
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
    read[main] = true;
    std::deque<std::size_t> queue{root(), main};
    reached_in_source[root()] = reached_in_source[main] = true;
    while (!queue.empty()) {
        const std::size_t at = queue.front();
        queue.pop_front();
        if (!read[at]) {
            read[at] = true;
            read_relationships(at, is_notes_part(at));
        }
        const part_node& n = nodes[at];
        if (n.rels_entry) reached_in_source[*n.rels_entry] = true;
        for (const relationship& r : n.rels) {
            if (r.external || !r.target || reached_in_source[*r.target]) continue;
            reached_in_source[*r.target] = true;
            queue.push_back(*r.target);
        }
    }
    // Parts the source already left unreached stay, and so does what they relate to. Their
    // relationships are read leniently: nothing else in the package depends on them.
    for (std::size_t i = 0; i < entry_count; ++i) {
        if (reached_in_source[i]) continue;
        try {
            read_relationships(i, false);
        } catch (const error&) {
            nodes[i] = {};
        }
        if (!nodes[i].rels.empty()) orphans_with_rels.push_back(i);
    }
    read_content_types();
    package = nullptr;
}

void add_part_references(xmlNode* element, part_references& refs) {
    if (!element || element->type != XML_ELEMENT_NODE) return;
    for (xmlNode* n = element; n; n = next_element(n, element)) {
        for (xmlAttr* a = n->properties; a; a = a->next) {
            if (!a->ns) continue;
            const std::string_view href = as_view(a->ns->href);
            bool names_relationship = href == vml_office_namespace && as_view(a->name) == "relid";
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
        if (auto id = attribute(n, std::string(as_view(n->ns->href)), "id")) ids->insert(*id);
    }
}

package_pruner::package_pruner(const zip_package& package, const zip_entry& main_part)
    : source_(std::make_unique<const source>(package, main_part)) {}
package_pruner::~package_pruner() = default;
package_pruner::package_pruner(package_pruner&&) noexcept = default;
package_pruner& package_pruner::operator=(package_pruner&&) noexcept = default;

const std::set<std::string>& package_pruner::main_relationship_ids() const {
    return source_->main_ids;
}

package_selection package_pruner::select(const part_references& refs,
                                         const std::vector<added_relationship>& added) const {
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
    const std::vector<relationship>& main_rels = s.nodes[s.main].rels;

    // The notes and comments that stay: those named by the body, by the headers and footers
    // that stay, and by the notes that stay, with the separators.
    std::set<std::string> wanted[3] = {refs.footnote_ids, refs.endnote_ids, refs.comment_ids};
    auto slot = [](relationship_kind k) {
        return k == relationship_kind::footnotes ? 0 : k == relationship_kind::endnotes ? 1 : 2;
    };
    std::vector<std::vector<bool>> kept_notes(s.notes_parts.size());
    std::vector<std::pair<std::size_t, std::size_t>> work;
    auto keep_note = [&](std::size_t p, std::size_t i) {
        if (kept_notes[p][i]) return;
        kept_notes[p][i] = true;
        work.emplace_back(p, i);
    };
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
    std::vector<bool> keep_main(main_rels.size(), true);
    for (std::size_t i = 0; i < main_rels.size(); ++i) {
        const relationship& r = main_rels[i];
        if (dropped_when_unnamed(r.kind)) keep_main[i] = refs.relationship_ids.contains(r.id);
        if (keep_main[i] && r.kind == relationship_kind::header_footer && r.target) {
            if (auto it = s.story_refs.find(*r.target); it != s.story_refs.end()) {
                want_all(it->second);
            }
        }
    }
    while (!work.empty()) {
        const auto [p, i] = work.back();
        work.pop_back();
        want_all(s.notes_parts[p].notes[i].refs);
    }

    // The comments part and what describes its comments go when no comment stays.
    bool comments_part_read = false;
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
    for (std::size_t i = 0; i < main_rels.size(); ++i) {
        const relationship& r = main_rels[i];
        if (r.kind == relationship_kind::comments) {
            bool has_kept = true;  // a comments part not read is not ours to judge
            for (std::size_t p = 0; p < s.notes_parts.size(); ++p) {
                if (r.target && s.notes_parts[p].entry == *r.target) {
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
    kept_rels[s.main] = keep_main;
    for (std::size_t p = 0; p < s.notes_parts.size(); ++p) {
        const notes_part& part = s.notes_parts[p];
        if (part.entry == s.main) continue;
        std::set<std::string> named = part.outside_notes.relationship_ids;
        for (std::size_t i = 0; i < part.notes.size(); ++i) {
            if (!kept_notes[p][i]) continue;
            const auto& ids = part.notes[i].refs.relationship_ids;
            named.insert(ids.begin(), ids.end());
        }
        const auto& rels = s.nodes[part.entry].rels;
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
    for (std::size_t i : s.orphans_with_rels) reach(i);
    for (const auto& a : added) {
        if (a.external) continue;
        if (auto i = s.entry_named(resolve_part_target(s.main_name, a.target))) reach(*i);
    }
    while (!queue.empty()) {
        const std::size_t at = queue.front();
        queue.pop_front();
        const part_node& n = s.nodes[at];
        if (n.rels_entry) reached[*n.rels_entry] = true;
        const auto filter = kept_rels.find(at);
        for (std::size_t i = 0; i < n.rels.size(); ++i) {
            const relationship& r = n.rels[i];
            if (r.external || !r.target) continue;
            if (filter != kept_rels.end() && !filter->second[i]) continue;
            reach(*r.target);
        }
    }

    package_selection out;
    out.keep.resize(s.entry_count);
    for (std::size_t i = 0; i < s.entry_count; ++i) {
        out.keep[i] = !s.reached_in_source[i] || reached[i];
    }
    if (s.content_types) out.keep[s.content_types->entry] = true;

    // The relationships parts that lost relationships or gained some.
    for (const auto& [part, keep] : kept_rels) {
        const auto text = s.rewritable_rels.find(part);
        const auto& n = s.nodes[part];
        const bool adding = part == s.main && !added.empty();
        if (text == s.rewritable_rels.end() || !n.rels_entry || !out.keep[*n.rels_entry]) continue;
        std::vector<bool> kept_children(text->second.text.children.size(), true);
        bool changed = adding;
        for (std::size_t i = 0; i < keep.size(); ++i) {
            if (keep[i]) continue;
            kept_children[n.rels[i].child] = false;
            changed = true;
        }
        if (!changed) continue;
        std::vector<std::string> extra;
        if (adding) {
            const std::string& name = s.names[*n.rels_entry];
            const xml_doc_ptr doc(made(xmlNewDoc(as_xml("1.0")), name));
            xmlNode* root = new_relationships_root(doc.get(), text->second.prefix, name);
            element_serialiser serialiser;
            for (const auto& a : added) {
                extra.emplace_back(
                    serialiser.serialise(doc.get(), add_relationship_element(root, a, name)));
            }
        }
        out.replaced[*n.rels_entry] = text->second.text.render(kept_children, extra);
    }
    bool main_rels_added = false;
    if (!s.nodes[s.main].rels_entry && !added.empty()) {
        const std::string name = relationships_part_of(s.main_name);
        const xml_doc_ptr doc(made(xmlNewDoc(as_xml("1.0")), name));
        doc->standalone = 1;
        xmlNode* root = new_relationships_root(doc.get(), std::nullopt, name);
        for (const auto& a : added) add_relationship_element(root, a, name);
        out.added[name] = dump(doc.get(), name);
        main_rels_added = true;
    }

    // The notes and comments parts, and what describes the comments, without what went.
    for (std::size_t p = 0; p < s.notes_parts.size(); ++p) {
        const notes_part& part = s.notes_parts[p];
        if (!out.keep[part.entry]) continue;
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
    if (const auto& ct = s.content_types) {
        std::vector<bool> kept_children(ct->override_of.size(), true);
        bool changed = false;
        for (std::size_t c = 0; c < ct->override_of.size(); ++c) {
            if (ct->override_of[c] && !out.keep[*ct->override_of[c]]) {
                kept_children[c] = false;
                changed = true;
            }
        }
        if (ct->main_rels_override) {
            kept_children[*ct->main_rels_override] = main_rels_added;
            changed = changed || main_rels_added;
        }
        if (changed) out.replaced[ct->entry] = ct->text.render(kept_children);
    }
    return out;
}

}  // namespace quirelane::document
