#include "document/wordml/notes_parts.h"

#include "document/c_handles.h"
#include "document/xml/xml_names.h"
#include "document/xml/xml_walk.h"

namespace quirelane::document {
namespace {

std::string attribute_text(const xmlAttr* a) {
    const xml_char_ptr value(xmlNodeListGetString(a->doc, a->children, 1));
    return std::string(as_view(value.get()));
}

// The w14:paraId of `comment`'s paragraphs, in document order.
std::vector<std::string> paragraph_ids(xmlNode* comment) {
    std::vector<std::string> ids;
    for (xmlNode* e = comment; e; e = next_element(e, comment)) {
        for (xmlAttr* a = e->properties; a; a = a->next) {
            if (a->ns && as_view(a->ns->href) == w14_namespace && as_view(a->name) == "paraId") {
                ids.push_back(attribute_text(a));
            }
        }
    }
    return ids;
}

}  // namespace

settings_notes read_settings_notes(xmlDoc* settings) {
    settings_notes notes;
    xmlNode* root = xmlDocGetRootElement(settings);
    if (!root || !root->ns || !is_main_namespace(as_view(root->ns->href))) return notes;
    const std::string ns(as_view(root->ns->href));
    if (!is_element(root, ns, "settings")) return notes;
    for (xmlNode* c = root->children; c; c = c->next) {
        const bool footnotes = is_element(c, ns, "footnotePr");
        if (!footnotes && !is_element(c, ns, "endnotePr")) continue;
        for (xmlNode* n = c->children; n; n = n->next) {
            if (!is_element(n, ns, footnotes ? "footnote" : "endnote")) continue;
            if (auto id = attribute(n, ns, "id")) {
                (footnotes ? notes.footnotes : notes.endnotes).insert(*id);
            }
        }
    }
    return notes;
}

std::optional<notes_part> read_notes_part(xmlDoc* doc, const std::string& name, zip_uint64_t entry,
                                          relationship_kind kind, const settings_notes& settings) {
    xmlNode* root = xmlDocGetRootElement(doc);
    if (!root || !root->ns || !is_main_namespace(as_view(root->ns->href))) return std::nullopt;
    const std::string ns(as_view(root->ns->href));
    const char* root_name = kind == relationship_kind::footnotes  ? "footnotes"
                            : kind == relationship_kind::endnotes ? "endnotes"
                                                                  : "comments";
    const char* note_name = kind == relationship_kind::footnotes  ? "footnote"
                            : kind == relationship_kind::endnotes ? "endnote"
                                                                  : "comment";
    if (!is_element(root, ns, root_name)) return std::nullopt;
    const std::set<std::string>* named_by_settings =
        kind == relationship_kind::footnotes  ? &settings.footnotes
        : kind == relationship_kind::endnotes ? &settings.endnotes
                                              : nullptr;

    notes_part p;
    p.entry = entry;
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
            n.para_ids = paragraph_ids(c);
            n.author = attribute(c, ns, "author");
        }
        p.by_id[n.id].push_back(p.notes.size());
        p.note_at.emplace_back(p.notes.size());
        p.notes.push_back(std::move(n));
    }
    p.text = split_at_root_children(doc, name);
    return p;
}

part_references read_story_references(xmlDoc* story) {
    part_references refs;
    if (xmlNode* root = xmlDocGetRootElement(story)) add_part_references(root, refs);
    refs.relationship_ids.clear();
    return refs;
}

}  // namespace quirelane::document
