#include "engine/standalone/link_edits.h"

#include "document/c_handles.h"
#include "document/error.h"
#include "document/xml/xml_names.h"

namespace quirelane::engine::standalone {

void point_to_relationship(xmlNode* hyperlink, const std::string& ns, const std::string& id) {
    const std::string uri(document::relationships_namespace_for(ns));
    xmlNs* r = xmlSearchNsByHref(hyperlink->doc, hyperlink, document::as_xml(uri.c_str()));
    if (!r) r = xmlNewNs(hyperlink, document::as_xml(uri.c_str()), document::as_xml("r"));
    if (!r || !xmlSetNsProp(hyperlink, r, document::as_xml("id"), document::as_xml(id.c_str()))) {
        throw error("out of memory");
    }
}

// The loop relies on each owner taking the first child out of the tree as it goes.
void set_instruction_text(xmlNode* instruction, const std::string& text) {
    while (instruction->children) document::xml_node_ptr old(instruction->children);
    xmlNode* node = xmlNewDocText(instruction->doc, document::as_xml(text.c_str()));
    if (!node) throw error("out of memory");
    xmlAddChild(instruction, node);
    // Without this mark a reader may strip the space that often begins or ends an instruction.
    xmlNodeSetSpacePreserve(instruction, 1);
}

void leave_result_before(xmlNode* simple_field) {
    // Each first child goes directly before the field, which keeps their order: children a, b end
    // up as a, b, field.
    while (xmlNode* child = simple_field->children) {
        xmlUnlinkNode(child);
        xmlAddPrevSibling(simple_field, child);
    }
}

}  // namespace quirelane::engine::standalone
