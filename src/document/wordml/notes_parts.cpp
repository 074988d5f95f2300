/*
 * Reads footnotes, endnotes and comments parts into a form from which single notes can be dropped
 * without a tree of the whole part. read_notes_part serialises each child as the parser delivers
 * it and records its ids and references beside the stored text; without_children later joins the
 * remaining pieces between the text before and after them. The result of read_settings_notes is
 * needed first, because it helps decide which notes are marked always.
 */
#include "document/wordml/notes_parts.h"

#include <algorithm>

#include "document/c_handles.h"
#include "document/limits.h"
#include "document/package/entry_pipe.h"
#include "document/xml/child_stream.h"
#include "document/xml/element_serialiser.h"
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
    // The walk begins at `comment` itself. Attributes are matched by namespace and local name, so
    // the prefix the document uses does not matter.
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
    // Later lookups use the root's own namespace, so a child in another one is ignored even if
    // is_main_namespace would accept it.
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

std::optional<notes_part> read_notes_part(const zip_package& package, zip_uint64_t entry,
                                          relationship_kind kind, const settings_notes& settings,
                                          const stop_request& stop) {
    const std::string& name = package.entries()[entry].name;
    const char* root_name = kind == relationship_kind::footnotes  ? "footnotes"
                            : kind == relationship_kind::endnotes ? "endnotes"
                                                                  : "comments";
    const char* note_name = kind == relationship_kind::footnotes  ? "footnote"
                            : kind == relationship_kind::endnotes ? "endnote"
                                                                  : "comment";
    const std::set<std::string>* named_by_settings =
        kind == relationship_kind::footnotes  ? &settings.footnotes
        : kind == relationship_kind::endnotes ? &settings.endnotes
                                              : nullptr;
    const auto is_notes_root = [&](const xmlNode* root) {
        return root && root->ns && is_main_namespace(as_view(root->ns->href)) &&
               is_element(root, std::string(as_view(root->ns->href)), root_name);
    };

    notes_part p;
    p.entry = entry;
    p.kind = kind;
    element_serialiser serialiser;
    child_stream stream;
    stream.is_parent = is_root_element;
    stream.take = [&](xmlNode* c) {
        // Under a wrong root each child is skipped; the same test after the parse then returns
        // none.
        if (!is_notes_root(c->parent)) return;
        const std::string ns(as_view(c->parent->ns->href));
        // Notes and other children alike are stored, with one note_at entry each, so `children`
        // and `note_at` stay in step: one other child followed by two notes gives note_at none, 0,
        // 1.
        p.children.push_back(p.children_text.add(serialiser.serialise(c->doc, c)));
        if (!is_element(c, ns, note_name)) {
            p.note_at.emplace_back();
            add_part_references(c, p.outside_notes);
            return;
        }
        note n;
        std::string id = attribute(c, ns, "id").value_or("");
        if (named_by_settings) {
            const std::string type = attribute(c, ns, "type").value_or("");
            n.always = type == "separator" || type == "continuationSeparator" ||
                       type == "continuationNotice" || named_by_settings->contains(id);
        }
        // Gathered in a local first, so that a note naming nothing keeps a null pointer and costs
        // no allocation for it.
        part_references refs;
        add_part_references(c, refs);
        if (!refs.relationship_ids.empty() || !refs.footnote_ids.empty() ||
            !refs.endnote_ids.empty() || !refs.comment_ids.empty()) {
            n.refs = std::make_unique<const part_references>(std::move(refs));
        }
        if (kind == relationship_kind::comments) {
            n.comment = std::make_unique<const comment_details>(
                comment_details{paragraph_ids(c), attribute(c, ns, "author")});
        }
        // notes.size() is the index this note is about to get, so this line and the next have to
        // come before the push_back.
        p.by_id.emplace_back(std::move(id), p.notes.size());
        p.note_at.emplace_back(p.notes.size());
        p.notes.push_back(std::move(n));
    };
    xml_doc_ptr doc;
    // stream.take fills `p` during this call, while the entry inflates; the root test, the sort
    // and the split below rely on it having ended.
    consume_while_inflating(
        package, package.entries()[entry], limits::max_parsed_part_bytes,
        [&](const piece_source& pieces) { doc = parse_streaming_children(pieces, name, stream); },
        stop);
    if (!is_notes_root(xmlDocGetRootElement(doc.get()))) return std::nullopt;
    p.children_text.seal();
    // each_named does a binary search and needs this order. Ids compare as text, so "10" comes
    // before "2", which is enough for an exact match; the stable sort keeps notes that share an id
    // in document order.
    std::stable_sort(p.by_id.begin(), p.by_id.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    p.text = split_at_root_children(doc.get(), name);
    return p;
}

const part_references& note::references() const {
    // A shared empty value, so that the returned reference stays valid when the note holds none;
    // para_ids and author do the same.
    static const part_references none;
    return refs ? *refs : none;
}

const std::vector<std::string>& note::para_ids() const {
    static const std::vector<std::string> none;
    return comment ? comment->para_ids : none;
}

const std::optional<std::string>& note::author() const {
    static const std::optional<std::string> none;
    return comment ? comment->author : none;
}

std::optional<std::string> notes_part::without_children(const std::vector<bool>& kept) const {
    // `kept` is indexed by child, not by note, and needs an entry for each child; note_at leads
    // from one to the other. Returning none tells the caller that the part is unchanged without
    // building its text.
    if (std::all_of(kept.begin(), kept.end(), [](bool k) { return k; })) return std::nullopt;
    std::string out = text.before;
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (kept[i]) children_text.append_to(out, children[i]);
    }
    out += text.after;
    return out;
}

part_references read_story_references(xmlDoc* story) {
    part_references refs;
    if (xmlNode* root = xmlDocGetRootElement(story)) add_part_references(root, refs);
    // add_part_references gathers relationship ids along with the note ids, so they are taken out
    // afterwards.
    refs.relationship_ids.clear();
    return refs;
}

}  // namespace quirelane::document
