#include "document/xml/kept_elements.h"

#include "document/error.h"
#include "document/xml/xml_names.h"

namespace quirelane::document {

xmlNode* kept_elements::keep(const xmlNode* element) {
    xmlNode* const source = const_cast<xmlNode*>(element);
    if (!doc_) {
        doc_.reset(xmlNewDoc(as_xml("1.0")));
        if (!doc_) throw error("out of memory");
        // The source's root without its children: its name, attributes and namespace
        // declarations.
        xmlNode* const source_root = source->doc ? xmlDocGetRootElement(source->doc) : nullptr;
        xmlNode* const root = source_root
                                  ? xmlDocCopyNode(source_root, doc_.get(), 2)
                                  : xmlNewDocNode(doc_.get(), nullptr, as_xml("kept"), nullptr);
        if (!root) throw error("out of memory");
        xmlDocSetRootElement(doc_.get(), root);
    }
    xmlNode* const root = xmlDocGetRootElement(doc_.get());
    xmlNode* copy = nullptr;
    const int cloned =
        xmlDOMWrapCloneNode(nullptr, source->doc, source, &copy, doc_.get(), root, 1, 0);
    xml_node_ptr owned(copy);
    if (cloned != 0 || !owned || !xmlAddChild(root, owned.get())) throw error("out of memory");
    return owned.release();
}

void kept_elements::drop(xmlNode* copy) {
    xmlUnlinkNode(copy);
    xmlFreeNode(copy);
}

}  // namespace quirelane::document
