/*
 * Finds a paragraph's style, outline level and list numbering in two ways. paragraph_reader
 * follows start and end events, keeps open paragraphs on a stack, and reports each one once, as
 * soon as its properties are known. read_paragraph_properties takes the same values from a
 * finished tree and also returns the elements they came from, for callers that edit them.
 */
#include "engine/standalone/paragraphs.h"

#include "document/wordml/wordml_edit.h"
#include "document/xml/xml_names.h"
#include "engine/standalone/attribute_values.h"

namespace quirelane::engine::standalone {

void paragraph_reader::decide(open_paragraph& p) {
    p.decided = true;
    on_decided_(p.properties, p.step);
}

void paragraph_reader::start(int depth, std::string_view local_name, std::string_view ns,
                             const document::sax_attributes& attributes, const walk_step& step) {
    const auto value = [&](std::string_view name) { return attributes.find(name, ns); };
    // Paragraphs can nest, as in a text box, so events are matched against the innermost open one
    // only.
    if (!open_.empty()) {
        open_paragraph& p = open_.back();
        // Depths are compared exactly: for a paragraph at depth 3, w:pPr is at 4, w:pStyle at 5
        // and w:numId at 6. Earlier properties recorded inside a w:pPrChange lie deeper and so are
        // not taken for current ones.
        if (depth == p.depth + 1 && !p.decided) {
            if (local_name == "pPr") {
                p.in_properties = true;
            } else {
                // Any other first child means that there are no properties to wait for, so the
                // paragraph is reported before its content is read.
                decide(p);
            }
        } else if (p.in_properties && depth == p.depth + 2) {
            if (local_name == "pStyle") {
                p.properties.style = std::string(value("val").value_or(""));
            } else if (local_name == "outlineLvl") {
                if (auto v = value("val")) p.properties.outline_level = whole_number(*v);
            } else if (local_name == "numPr") {
                p.in_numbering = true;
            }
        } else if (p.in_numbering && depth == p.depth + 3) {
            if (local_name == "numId") {
                if (auto v = value("val")) p.properties.num_id = std::string(*v);
            } else if (local_name == "ilvl") {
                if (auto v = value("val")) p.properties.level = whole_number(*v);
            }
        }
    }
    if (local_name == "p") open_.push_back({depth, step, false, false, false, {}});
}

void paragraph_reader::end(int depth, std::string_view local_name) {
    if (open_.empty()) return;
    open_paragraph& p = open_.back();
    if (p.in_numbering && depth == p.depth + 2) p.in_numbering = false;
    if (p.in_properties && depth == p.depth + 1) {
        p.in_properties = false;
        // The usual moment of the report: all properties have been read and the content is still
        // to come.
        if (!p.decided) decide(p);
    }
    if (depth == p.depth && local_name == "p") {
        // An empty paragraph has had no child to decide it, so its end does.
        if (!p.decided) decide(p);
        open_.pop_back();
    }
}

paragraph_properties_in_tree read_paragraph_properties(xmlNode* paragraph, const std::string& ns) {
    paragraph_properties_in_tree read;
    read.properties_element = document::child_named(paragraph, "pPr");
    xmlNode* properties = read.properties_element;
    for (xmlNode* c = properties ? properties->children : nullptr; c; c = c->next) {
        if (document::is_element(c, ns, "pStyle")) {
            read.properties.style = document::attribute(c, ns, "val").value_or("");
        } else if (document::is_element(c, ns, "outlineLvl")) {
            if (auto v = document::attribute(c, ns, "val")) {
                read.properties.outline_level = whole_number(*v);
            }
        } else if (document::is_element(c, ns, "numPr")) {
            read.numbering_element = c;
            for (xmlNode* n = c->children; n; n = n->next) {
                if (document::is_element(n, ns, "numId")) {
                    // Only an element with a value is remembered, and a later one replaces an
                    // earlier one. A caller that writes to id_element thus changes the very value
                    // that was read.
                    if (auto v = document::attribute(n, ns, "val")) {
                        read.properties.num_id = std::move(v);
                        read.id_element = n;
                    }
                } else if (document::is_element(n, ns, "ilvl")) {
                    if (auto v = document::attribute(n, ns, "val")) {
                        read.properties.level = whole_number(*v);
                        read.level_element = n;
                    }
                }
            }
        }
    }
    return read;
}

}  // namespace quirelane::engine::standalone
