/*
 * Streams a main document part through the caller's sink, then checks and keeps what remains of
 * the tree. The open function finds the parts and passes them to read, which parses while the part
 * is being inflated. As the parser reaches children of the body matched by is_document_body, each
 * goes to the sink. The root and body are validated after the parse.
 */
#include "document/wordml_document.h"

#include "document/child_stream.h"
#include "document/entry_pipe.h"
#include "document/error.h"
#include "document/limits.h"
#include "document/xml_names.h"
#include "document/xml_parser.h"

namespace quirelane::document {
namespace {

// The w:body whose children are streamed: the first child w:body of a w:document root.
bool is_document_body(const xmlNode* element) {
    // Requiring the root's parent to be the document node rules out a body nested deeper, such as
    // one inside a table cell.
    const xmlNode* root = element->parent;
    if (!root || root->type != XML_ELEMENT_NODE || !root->parent ||
        root->parent->type != XML_DOCUMENT_NODE || !root->ns ||
        !is_main_namespace(as_view(root->ns->href)) || as_view(root->name) != "document") {
        return false;
    }
    return is_element(element, as_view(root->ns->href), "body");
}

}  // namespace

wordml_document wordml_document::read(wordml_package package, const body_element_sink& take,
                                      const stop_request& stop) {
    wordml_document doc(std::move(package));
    // Taken after the move, so the reference goes through the package that doc owns.
    const zip_entry& main = *doc.package_.main_part;
    child_stream body_stream;
    body_stream.is_parent = is_document_body;
    body_stream.take = [&take, &stop](xmlNode* element) {
        // Asked once per child, before the sink sees it; the exception ends the parse.
        if (stop && stop()) throw stopped{};
        if (take) take(element, as_view(element->parent->ns->href));
    };
    consume_while_inflating(
        doc.package_.package, main, limits::max_parsed_part_bytes,
        [&](const piece_source& pieces) {
            doc.tree_ = parse_streaming_children(pieces, main.name, body_stream);
        },
        stop);

    xmlNode* root = xmlDocGetRootElement(doc.tree_.get());
    const std::string_view ns = root && root->ns ? as_view(root->ns->href) : std::string_view{};
    // With a wrong root is_document_body matched nothing, so the sink has received no element when
    // this throws.
    if (!root || !is_main_namespace(ns) || as_view(root->name) != "document") {
        throw error("not a WordprocessingML document: the root element of " + main.name +
                    " is not w:document");
    }
    // ns is a view of text held by the tree, so the document keeps its own copy.
    doc.main_namespace_ = std::string(ns);
    for (xmlNode* n = root->children; n; n = n->next) {
        // The first match is taken, which is also the one whose children were streamed.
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

wordml_document wordml_document::open(const std::filesystem::path& path,
                                      const body_element_sink& take, const stop_request& stop) {
    return read(wordml_package::open(path), take, stop);
}

}  // namespace quirelane::document
