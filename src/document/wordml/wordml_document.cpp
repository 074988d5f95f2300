#include "document/wordml/wordml_document.h"

#include "document/error.h"
#include "document/limits.h"
#include "document/package/entry_pipe.h"
#include "document/xml/xml_names.h"

namespace quirelane::document {
namespace {

// The w:body whose children are streamed: the first child w:body of a w:document root.
bool is_document_body(const xmlNode* element) {
    const xmlNode* root = element->parent;
    if (!root || root->type != XML_ELEMENT_NODE || !root->parent ||
        root->parent->type != XML_DOCUMENT_NODE || !root->ns ||
        !is_main_namespace(as_view(root->ns->href)) || as_view(root->name) != "document") {
        return false;
    }
    return is_element(element, as_view(root->ns->href), "body");
}

}  // namespace

xml_doc_ptr wordml_document::parse_main_part(child_stream body, const stop_request& stop) const {
    const zip_entry& main = *package_.main_part;
    // Replaces any is_parent the caller set; `body` is a copy, so the caller's own object is
    // unaffected.
    body.is_parent = is_document_body;
    xml_doc_ptr tree;
    consume_while_inflating(
        package_.package, main, limits::max_parsed_part_bytes,
        [&](const piece_source& pieces) {
            tree = parse_streaming_children(pieces, main.name, body);
        },
        stop);

    xmlNode* root = xmlDocGetRootElement(tree.get());
    const std::string_view ns = root && root->ns ? as_view(root->ns->href) : std::string_view{};
    // Under a wrong root is_document_body accepts no element, so this check is what reports the
    // problem.
    if (!root || !is_main_namespace(ns) || as_view(root->name) != "document") {
        throw error("not a WordprocessingML document: the root element of " + main.name +
                    " is not w:document");
    }
    return tree;
}

wordml_document wordml_document::read(wordml_package package, child_stream body,
                                      const stop_request& stop) {
    wordml_document doc(std::move(package));
    doc.tree_ = doc.parse_main_part(std::move(body), stop);
    xmlNode* root = xmlDocGetRootElement(doc.tree_.get());
    // Needs no null checks: parse_main_part has already thrown unless the root exists and is in a
    // main namespace.
    doc.main_namespace_ = std::string(as_view(root->ns->href));
    for (xmlNode* n = root->children; n; n = n->next) {
        if (is_element(n, doc.main_namespace_, "body")) {
            doc.body_ = n;
            break;
        }
    }
    if (!doc.body_) {
        throw error("not a WordprocessingML document: " + doc.main_part().name + " has no w:body");
    }
    return doc;
}

wordml_document wordml_document::read(wordml_package package, const body_element_sink& take,
                                      const stop_request& stop) {
    child_stream body;
    body.take = [&take, &stop](xmlNode* element) {
        // Asked before each body element, besides the stop passed along for inflating. The
        // references captured here stay valid because the parse finishes before this function
        // returns.
        if (stop && stop()) throw stopped{};
        if (take) take(element, as_view(element->parent->ns->href));
    };
    return read(std::move(package), std::move(body), stop);
}

wordml_document wordml_document::open(const std::filesystem::path& path,
                                      const body_element_sink& take, const stop_request& stop) {
    return read(wordml_package::open(path), take, stop);
}

void wordml_document::read_body_again(child_stream body, const stop_request& stop) const {
    // The new tree is dropped and tree_ and body_ stay untouched, so pointers into the first tree
    // remain valid; only the callbacks in `body` have an effect.
    parse_main_part(std::move(body), stop);
}

void wordml_document::read_body_from(const piece_source& pieces, child_stream body) const {
    body.is_parent = is_document_body;
    parse_streaming_children(pieces, main_part().name, body);
}

}  // namespace quirelane::document
