#include "engine/standalone/kept_sections.h"

#include <algorithm>

#include "document/error.h"
#include "document/wordml/part_references.h"
#include "document/wordml/section_properties.h"
#include "document/wordml/wordml_edit.h"
#include "document/xml/element_serialiser.h"
#include "document/xml/xml_names.h"
#include "document/xml/xml_parser.h"
#include "engine/standalone/attribute_values.h"

namespace quirelane::engine::standalone {
namespace {

using document::as_view;
using document::as_xml;

constexpr std::array<std::string_view, 3> reference_types = {"default", "first", "even"};

// The kind of a w:headerReference or w:footerReference (a missing w:type is "default"), or
// none for a type no reader knows.
std::optional<std::uint8_t> reference_kind(const xmlNode* reference, const std::string& ns) {
    const bool footer = as_view(reference->name) == "footerReference";
    const std::string type = document::attribute(reference, ns, "type").value_or("default");
    const auto it = std::find(reference_types.begin(), reference_types.end(), type);
    if (it == reference_types.end()) return std::nullopt;
    return static_cast<std::uint8_t>((footer ? 3 : 0) + (it - reference_types.begin()));
}

own_note_numbering own_numbering(const xmlNode* section, const char* properties_name,
                                 const std::string& ns) {
    own_note_numbering own;
    const xmlNode* properties = document::child_named(section, properties_name);
    if (!properties) return own;
    if (const xmlNode* start = document::child_named(properties, "numStart")) {
        own.start = whole_number(document::attribute(start, ns, "val").value_or("")).value_or(1);
    }
    if (const xmlNode* restart = document::child_named(properties, "numRestart")) {
        own.restart =
            note_restart_named(document::attribute(restart, ns, "val").value_or("continuous"));
    }
    return own;
}

// Escapes a namespace name for an attribute value in double quotes.
std::string escaped(std::string_view value) {
    std::string out;
    for (const char c : value) {
        if (c == '&') {
            out += "&amp;";
        } else if (c == '<') {
            out += "&lt;";
        } else if (c == '"') {
            out += "&quot;";
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

note_restart note_restart_named(std::string_view value) {
    if (value == "continuous") return note_restart::continuous;
    if (value == "eachSect") return note_restart::each_section;
    return note_restart::each_page;
}

void kept_sections::add(const xmlNode* properties, std::size_t element, const std::string& ns) {
    const std::size_t index = breaks_.size();
    // References and states are told by 32-bit places: far more than a main part can hold.
    if (references_.size() > no_reference / 2 || breaks_.size() > no_reference / 2) {
        throw error("the body has too many section breaks to keep");
    }
    xmlNode* const copy = copies_.keep(properties);
    struct dropped {
        document::kept_elements& copies;
        xmlNode* copy;
        ~dropped() { copies.drop(copy); }
    } const drop_copy{copies_, copy};
    document::make_sections_continuous(copy, ns);

    section_break kept;
    kept.element = element;
    std::array<bool, reference_kinds> own{};
    for (xmlNode* c = copy->children; c; c = c->next) {
        if (!document::is_element(c, ns, "headerReference") &&
            !document::is_element(c, ns, "footerReference")) {
            continue;
        }
        const auto kind = reference_kind(c, ns);
        if (!kind) continue;
        section_reference reference{index, *kind, false, {}};
        for (const std::string_view relationships : {document::transitional_relationships_namespace,
                                                     document::strict_relationships_namespace}) {
            if (auto id = document::attribute(c, std::string(relationships), "id")) {
                reference.strict = relationships == document::strict_relationships_namespace;
                reference.id = std::move(*id);
                break;
            }
        }
        own[*kind] = true;
        shown_[*kind] = static_cast<std::uint32_t>(references_.size());
        references_.push_back(std::move(reference));
    }
    // What the section inherits it names itself, so that it shows the same standing alone.
    for (std::size_t kind = 0; kind < reference_kinds; ++kind) {
        if (own[kind] || shown_[kind] == no_reference) continue;
        const section_reference& inherited = references_[shown_[kind]];
        if (!inherited.id.empty()) add_reference(copy, inherited);
    }
    if (shown_states_.empty() || shown_states_.back() != shown_) shown_states_.push_back(shown_);
    kept.shown = static_cast<std::uint32_t>(shown_states_.size() - 1);
    kept.notes = {own_numbering(copy, "footnotePr", ns), own_numbering(copy, "endnotePr", ns)};

    document::part_references refs;
    document::add_part_references(copy, refs);
    kept.ids_begin = ids_.size();
    for (const std::string& id : refs.relationship_ids) {
        ids_ += id;
        ids_ += '\0';
    }

    document::element_serialiser serialiser;
    const document::text_store::place text = texts_.add(serialiser.serialise(copy->doc, copy));
    kept.text_begin = text.offset;
    texts_end_ = text.offset + text.size;
    breaks_.push_back(kept);
}

std::string kept_sections::edited_text(std::size_t i,
                                       const std::function<void(xmlNode*)>& edit) const {
    // The text is read again under an element that declares the namespaces of the root it was
    // written under, and written again as it was.
    std::string wrapped = "<kept";
    if (const xmlNode* root = copies_.root()) {
        for (const xmlNs* n = root->nsDef; n; n = n->next) {
            wrapped += n->prefix ? " xmlns:" + std::string(as_view(n->prefix)) : " xmlns";
            wrapped += "=\"" + escaped(as_view(n->href)) + "\"";
        }
    }
    wrapped += ">";
    texts_.append_to(wrapped, text_place(i));
    wrapped += "</kept>";
    const document::xml_doc_ptr doc = document::parse_xml(wrapped, "section properties");
    xmlNode* section = xmlDocGetRootElement(doc.get())->children;
    while (section && section->type != XML_ELEMENT_NODE) section = section->next;
    if (!section) throw error("section properties cannot be read again");
    edit(section);
    document::element_serialiser serialiser;
    return std::string(serialiser.serialise(doc.get(), section));
}

void kept_sections::add_relationship_ids(std::size_t i, std::set<std::string>& ids) const {
    std::size_t at = breaks_[i].ids_begin;
    const std::size_t end_of_ids = i + 1 < breaks_.size() ? breaks_[i + 1].ids_begin : ids_.size();
    while (at < end_of_ids) {
        const std::size_t end = ids_.find('\0', at);
        ids.emplace(ids_, at, end - at);
        at = end + 1;
    }
}

document::text_store::place kept_sections::text_place(std::size_t i) const {
    const std::uint64_t end = i + 1 < breaks_.size() ? breaks_[i + 1].text_begin : texts_end_;
    return {breaks_[i].text_begin, static_cast<std::size_t>(end - breaks_[i].text_begin)};
}

std::vector<const section_reference*> kept_sections::inherited(std::size_t i) const {
    std::vector<const section_reference*> out;
    for (const std::uint32_t shown : shown_states_[breaks_[i].shown]) {
        if (shown != no_reference && references_[shown].section != i &&
            !references_[shown].id.empty()) {
            out.push_back(&references_[shown]);
        }
    }
    return out;
}

void add_reference(xmlNode* properties, const section_reference& reference) {
    const bool footer = reference.kind >= 3;
    xmlNode* element =
        document::new_element(properties, footer ? "footerReference" : "headerReference");
    document::xml_node_ptr owned(element);
    document::set_attribute(element, "type", std::string(reference_types[reference.kind % 3]));
    const std::string_view href = reference.strict ? document::strict_relationships_namespace
                                                   : document::transitional_relationships_namespace;
    const std::string uri(href);
    xmlNs* ns = xmlSearchNsByHref(properties->doc, properties, as_xml(uri.c_str()));
    if (!ns || !ns->prefix) {
        // A prefix of its own, unless "r" is free where the reference goes.
        std::string prefix = "r";
        for (int n = 1; xmlSearchNs(properties->doc, properties, as_xml(prefix.c_str())); ++n) {
            prefix = "r" + std::to_string(n);
        }
        ns = xmlNewNs(element, as_xml(uri.c_str()), as_xml(prefix.c_str()));
        if (!ns) throw error("out of memory");
    }
    if (!xmlSetNsProp(element, ns, as_xml("id"), as_xml(reference.id.c_str()))) {
        throw error("out of memory");
    }
    document::insert_child(properties, owned.release(), {"headerReference", "footerReference"});
}

}  // namespace quirelane::engine::standalone
