#include "engine/standalone/list_numbering.h"

#include <algorithm>
#include <map>

#include "document/c_handles.h"
#include "document/limits.h"
#include "document/package/entry_pipe.h"
#include "document/package/part_names.h"
#include "document/wordml/wordml_edit.h"
#include "document/xml/child_stream.h"
#include "document/xml/element_serialiser.h"
#include "document/xml/part_text.h"
#include "document/xml/xml_names.h"
#include "document/xml/xml_parser.h"
#include "engine/standalone/attribute_values.h"
#include "engine/standalone/parsed_part.h"

namespace quirelane::engine::standalone {
namespace {

using document::as_view;
using document::is_element;
using document::numbering_definitions;

// The list instances a part names anywhere (w:numId, in any namespace), read as it streams.
struct named_lists {
    std::set<std::string>& ids;
    // Set when an id could not be stored, so that the caller does not take an incomplete set for
    // the whole; an exception must not pass through the C parser.
    bool failed = false;
};

void on_start(void* context, const xmlChar* local_name, const xmlChar*, const xmlChar*, int,
              const xmlChar**, int attribute_count, int, const xmlChar** attributes) noexcept {
    auto& named = *static_cast<named_lists*>(document::stream_user(context));
    if (as_view(local_name) != "numId") return;
    try {
        for (int i = 0; i < attribute_count; ++i) {
            // libxml2 gives five pointers for each attribute: local name, prefix, namespace, and
            // the start and end of the value, which has no terminating zero.
            const xmlChar** a = attributes + 5 * i;
            if (as_view(a[0]) != "val") continue;
            named.ids.emplace(reinterpret_cast<const char*>(a[3]),
                              static_cast<std::size_t>(a[4] - a[3]));
        }
    } catch (...) {
        named.failed = true;
        document::stop_stream(context);
    }
}

// A copy of the abstract definition `of` (a node of `doc`) as list `id`, whose levels start at
// `starts`: a reader of the part alone shows a level that has no item yet at its start, so the
// copy's starts are the numbers the source stands at. What ties it to a style (its levels'
// paragraph styles, a numbering style link) stays with the original.
xmlNode* abstract_copy(xmlDoc* doc, xmlNode* of, const std::string& id, const std::string& ns,
                       const std::array<int, numbering_definitions::level_count>& starts) {
    xmlNode* copy = nullptr;
    // The clone is made as for the same parent, so that its namespaces resolve, but it is not
    // linked in; the caller adds it to the tree and owns it.
    if (xmlDOMWrapCloneNode(nullptr, doc, of, &copy, doc, of->parent, 1, 0) != 0 || !copy) {
        throw error("out of memory");
    }
    document::set_attribute(copy, "abstractNumId", id);
    for (xmlNode* c = copy->children; c;) {
        // Read first, because the child may be freed below.
        xmlNode* next = c->next;
        if (is_element(c, ns, "nsid") || is_element(c, ns, "tmpl") ||
            is_element(c, ns, "styleLink") || is_element(c, ns, "numStyleLink")) {
            document::xml_node_ptr dropped(c);
        } else if (is_element(c, ns, "lvl")) {
            const auto level = whole_number(document::attribute(c, ns, "ilvl").value_or(""));
            // A level with a missing or out-of-range number keeps its own start, since starts has
            // no entry for it.
            if (level && *level >= 0 && *level < numbering_definitions::level_count) {
                xmlNode* start = document::child_named(c, "start");
                if (!start) {
                    start = document::new_element(c, "start");
                    document::insert_child(c, start, {});
                }
                document::set_attribute(start, "val",
                                        std::to_string(starts[static_cast<std::size_t>(*level)]));
            }
            if (xmlNode* style = document::child_named(c, "pStyle")) {
                document::xml_node_ptr dropped(style);
            }
        }
        c = next;
    }
    return copy;
}

}  // namespace

numbering_source::numbering_source(const document::wordml_package& package,
                                   const stop_request& stop) {
    const document::zip_entry* entry = package.numbering_part;
    if (!entry) return;
    entry_name_ = entry->name;
    document::element_serialiser serialiser;
    document::child_stream stream;
    stream.is_parent = document::is_root_element;
    // Runs for each child of the root as soon as it is whole. The definition is recorded and its
    // text stored here because the child does not stay in the tree.
    stream.take = [&](xmlNode* child) {
        const xmlNode* root = child->parent;
        const std::string ns = root && root->ns ? std::string(as_view(root->ns->href)) : "";
        definitions_.add(child, ns);
        element e;
        if (is_element(child, ns, "abstractNum")) {
            e.what = kind::abstract;
            e.id = document::attribute(child, ns, "abstractNumId").value_or("");
        } else if (is_element(child, ns, "num")) {
            e.what = kind::instance;
            e.id = document::attribute(child, ns, "numId").value_or("");
            if (const xmlNode* a = document::child_named(child, "abstractNumId")) {
                e.abstract_id = document::attribute(a, ns, "val").value_or("");
            }
        }
        e.text = texts_.add(serialiser.serialise(child->doc, child));
        elements_.push_back(std::move(e));
    };
    document::xml_doc_ptr tree;
    document::consume_while_inflating(
        package.package, *entry, document::limits::max_parsed_part_bytes,
        [&](const document::piece_source& pieces) {
            tree = document::parse_streaming_children(pieces, entry->name, stream);
        },
        stop);
    texts_.seal();
    // Comes after the stream, when all definitions have been added.
    definitions_.link_styles(package.styles);

    // The text around the root's elements, which are no longer in the tree.
    const document::part_text around = document::split_at_root_children(tree.get(), entry->name);
    // head_, any choice of the stored texts and tail_ together make a whole part again.
    head_ = around.before;
    tail_ = around.after;
}

list_numbering::list_numbering(const numbering_source& source,
                               const document::wordml_package& package, bool needed,
                               const stop_request& stop)
    : source_(source) {
    // With nothing prepared, the maps stay empty.
    if (!needed || !source.present()) return;
    // Lists named by styles or by parts other than the body are needed whichever piece of the body
    // a part holds. The body's own lists come to with as used.
    std::set<std::string> named_outside_body;
    // A part that cannot be read for what it numbers keeps every list.
    bool keep_all = false;
    for (const auto& style : package.styles) {
        if (style.num_id) named_outside_body.insert(*style.num_id);
    }
    xmlSAXHandler sax{};
    // libxml2 calls startElementNs only when this marker is set; the other handlers stay null, so
    // other content is passed over.
    sax.initialized = XML_SAX2_MAGIC;
    sax.startElementNs = on_start;
    for (const document::zip_entry& entry : package.package.entries()) {
        // The body is left out because it would keep its lists in every part, and the numbering
        // part because it defines the lists.
        if (!document::fold_part_name(entry.name).ends_with(".xml") ||
            &entry == package.main_part || entry.name == source.entry_name() ||
            entry.name == "[Content_Types].xml") {
            continue;
        }
        named_lists named{named_outside_body};
        try {
            document::consume_while_inflating(
                package.package, entry, document::limits::max_parsed_part_bytes,
                [&](const document::piece_source& pieces) {
                    document::stream_xml(pieces, entry.name, sax, &named);
                },
                stop);
        } catch (const error&) {
            named.failed = true;
        }
        // After an incomplete read a list could be in use without being known, so the search ends
        // and everything is kept.
        if (named.failed) {
            keep_all = true;
            break;
        }
    }

    const auto& elements = source.elements();
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const auto& e = elements[i];
        if (e.what == numbering_source::kind::abstract) {
            // An id maps to every element that has it, so duplicates are kept together.
            abstracts_[e.id].push_back(i);
            last_abstract_ = i;
            // Stays above the largest id in the source: ids 0, 3 and 7 bring it to at least 8. An
            // id that is not a number counts as 0.
            next_abstract_id_ =
                std::max<long>(next_abstract_id_, long{whole_number(e.id).value_or(0)} + 1);
        } else if (e.what == numbering_source::kind::instance) {
            instances_[e.id].push_back(i);
            last_instance_ = i;
        }
    }
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const auto& e = elements[i];
        if (keep_all || e.what == numbering_source::kind::other) {
            kept_by_every_part_.insert(i);
        }
    }
    for (const std::string& id : named_outside_body) keep_instance(id, kept_by_every_part_);
}

// An instance is of no use without the definition it names, so both are kept. An id without an
// instance adds nothing, and an instance whose definition is absent is kept alone.
void list_numbering::keep_instance(const std::string& id, std::set<std::size_t>& kept) const {
    const auto instances = instances_.find(id);
    if (instances == instances_.end()) return;
    for (std::size_t instance : instances->second) {
        kept.insert(instance);
        const auto abstract = abstracts_.find(source_.elements()[instance].abstract_id);
        if (abstract != abstracts_.end())
            kept.insert(abstract->second.begin(), abstract->second.end());
    }
}

// The source's elements that added lists copy, parsed together as a small numbering part.
struct list_numbering::scratch_part {
    // One added list, with the source's elements it copies, by element index.
    struct copy {
        const added_list* list;
        std::size_t like;      // the instance it copies
        std::size_t abstract;  // and the definition that instance counts in
    };
    std::vector<copy> copies;
    document::xml_doc_ptr doc;
    std::map<std::size_t, xmlNode*> node;  // by element index
};

// The added definitions and instances, each as text.
struct list_numbering::added_text {
    std::string abstracts, instances;
};

namespace {

// Gives the added instance `num` its override of `level`: the level's start, and the format
// that the source instance `like` gives the level, if any.
void add_level_override(xmlDoc* doc, xmlNode* root, xmlNode* num, const xmlNode* like,
                        const std::string& ns, int level, int start) {
    xmlNode* override_element = document::new_element(root, "lvlOverride");
    xmlAddChild(num, override_element);
    document::set_attribute(override_element, "ilvl", std::to_string(level));
    xmlNode* start_element = document::new_element(root, "startOverride");
    xmlAddChild(override_element, start_element);
    document::set_attribute(start_element, "val", std::to_string(start));
    // The source instance's own format for the level goes along.
    for (xmlNode* o = like->children; o; o = o->next) {
        if (!is_element(o, ns, "lvlOverride") ||
            document::attribute(o, ns, "ilvl").value_or("") != std::to_string(level)) {
            continue;
        }
        xmlNode* format = document::child_named(o, "lvl");
        if (!format) continue;
        xmlNode* copy = nullptr;
        if (xmlDOMWrapCloneNode(nullptr, doc, format, &copy, doc, override_element, 1, 0) == 0 &&
            copy) {
            xmlAddChild(override_element, copy);
        }
    }
}

}  // namespace

list_numbering::scratch_part list_numbering::copied_for(
    const std::vector<added_list>& lists) const {
    // The added lists are made in a small tree of the definitions they copy.
    const auto& elements = source_.elements();
    scratch_part scratch;
    std::string scratch_text = source_.head();
    std::set<std::size_t> in_scratch;
    std::vector<std::size_t> scratch_order;
    for (const added_list& list : lists) {
        const auto like = instances_.find(list.like);
        const auto* definition = source_.definitions().abstract_of(list.like);
        if (like == instances_.end() || !definition) continue;
        const auto abstract = abstracts_.find(definition->id);
        if (abstract == abstracts_.end()) continue;
        scratch.copies.push_back({&list, like->second.back(), abstract->second.back()});
        for (std::size_t i : {like->second.back(), abstract->second.back()}) {
            if (!in_scratch.insert(i).second) continue;
            scratch_order.push_back(i);
            scratch_text += source_.text_of(elements[i]);
        }
    }
    scratch_text += source_.tail();
    scratch.doc = document::parse_xml(scratch_text, source_.entry_name());
    auto index = scratch_order.begin();
    for (xmlNode* n = xmlDocGetRootElement(scratch.doc.get())->children;
         n && index != scratch_order.end(); n = n->next) {
        if (n->type == XML_ELEMENT_NODE) scratch.node[*index++] = n;
    }
    return scratch;
}

list_numbering::added_text list_numbering::added_lists(const scratch_part& scratch) const {
    xmlDoc* doc = scratch.doc.get();
    xmlNode* root = xmlDocGetRootElement(doc);
    const std::string ns = root_namespace(doc);
    long next_abstract_id = next_abstract_id_;
    document::element_serialiser serialiser;
    added_text added;
    for (const scratch_part::copy& c : scratch.copies) {
        const std::string abstract_id = std::to_string(next_abstract_id++);
        const document::xml_node_ptr abstract(
            abstract_copy(doc, scratch.node.at(c.abstract), abstract_id, ns, c.list->starts));
        xmlAddChild(root, abstract.get());
        added.abstracts += serialiser.serialise(doc, abstract.get());

        const document::xml_node_ptr num(document::new_element(root, "num"));
        xmlAddChild(root, num.get());
        document::set_attribute(num.get(), "numId", c.list->num_id);
        xmlNode* abstract_reference = document::new_element(root, "abstractNumId");
        xmlAddChild(num.get(), abstract_reference);
        document::set_attribute(abstract_reference, "val", abstract_id);
        for (int l = 0; l < numbering_definitions::level_count; ++l) {
            add_level_override(doc, root, num.get(), scratch.node.at(c.like), ns, l,
                               c.list->starts[static_cast<std::size_t>(l)]);
        }
        added.instances += serialiser.serialise(doc, num.get());
    }
    return added;
}

std::string list_numbering::joined(const std::set<std::size_t>& kept,
                                   const added_text& added) const {
    // The source's elements the part keeps, in order, the added definitions after the source's
    // definitions and the added instances after its instances.
    const auto& elements = source_.elements();
    std::string text = source_.head();
    bool abstracts_added = false, instances_added = false;
    for (std::size_t i : kept) {
        if (!abstracts_added && last_abstract_ && i > *last_abstract_) {
            text += added.abstracts;
            abstracts_added = true;
        }
        if (!instances_added && last_instance_ && i > *last_instance_) {
            text += added.instances;
            instances_added = true;
        }
        text += source_.text_of(elements[i]);
    }
    if (!abstracts_added) text += added.abstracts;
    if (!instances_added) text += added.instances;
    text += source_.tail();
    return text;
}

std::optional<std::pair<std::string, std::string>> list_numbering::for_part(
    const std::vector<added_list>& lists, const std::vector<std::string>& used) const {
    if (lists.empty() || !source_.present()) return std::nullopt;
    std::set<std::size_t> kept = kept_by_every_part_;
    for (const std::string& id : used) keep_instance(id, kept);
    const scratch_part scratch = copied_for(lists);
    return std::pair{source_.entry_name(), joined(kept, added_lists(scratch))};
}

}  // namespace quirelane::engine::standalone
