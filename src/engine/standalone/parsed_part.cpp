/*
 * Parses one package part into a tree and tells the namespace of a tree's root, a null entry or
 * document giving an empty result rather than an error.
 */
#include "engine/standalone/parsed_part.h"

#include "document/wordml/package_manifest.h"
#include "document/xml/xml_names.h"
#include "document/xml/xml_parser.h"

namespace quirelane::engine::standalone {

document::xml_doc_ptr parse_part(const document::zip_package& package,
                                 const document::zip_entry* entry) {
    if (!entry) return nullptr;
    return document::parse_xml(document::read_xml_part(package, *entry), entry->name);
}

std::string root_namespace(xmlDoc* doc) {
    xmlNode* root = doc ? xmlDocGetRootElement(doc) : nullptr;
    // A root in no namespace gives the same empty string as a missing root.
    return root && root->ns ? std::string(document::as_view(root->ns->href)) : std::string();
}

}  // namespace quirelane::engine::standalone
