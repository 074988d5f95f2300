#include "document/wordml_document.h"

#include "document/error.h"
#include "document/xml_names.h"
#include "document/xml_parser.h"

namespace quirelane::document {

wordml_document wordml_document::open(const std::filesystem::path& path) {
    wordml_document doc(wordml_package::open(path));
    const zip_entry& main = *doc.package_.main_part;
    doc.tree_ = parse_xml(read_xml_part(doc.package_.package, main), main.name);

    xmlNode* root = xmlDocGetRootElement(doc.tree_.get());
    const std::string_view ns = root && root->ns ? as_view(root->ns->href) : std::string_view{};
    if (!root || !is_main_namespace(ns) || as_view(root->name) != "document") {
        throw error("not a WordprocessingML document: the root element of " + main.name +
                    " is not w:document");
    }
    doc.main_namespace_ = std::string(ns);
    for (xmlNode* n = root->children; n; n = n->next) {
        if (is_element(n, doc.main_namespace_, "body")) {
            doc.body_ = n;
            break;
        }
    }
    if (!doc.body_) {
        throw error("not a WordprocessingML document: " + main.name + " has no w:body");
    }
    return doc;
}

std::vector<xmlNode*> wordml_document::body_elements() const {
    std::vector<xmlNode*> elements;
    for (xmlNode* n = body_->children; n; n = n->next) {
        if (n->type == XML_ELEMENT_NODE) elements.push_back(n);
    }
    return elements;
}

}  // namespace quirelane::document
