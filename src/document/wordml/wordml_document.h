#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "document/c_handles.h"
#include "document/error.h"
#include "document/wordml/wordml_package.h"
#include "document/xml/child_stream.h"

namespace quirelane::document {

// A WordprocessingML document: the package, its styles and the tree of its main document part
// with w:body left empty. The body's child elements are not kept: each is handed out while the
// main part is read and freed afterwards, so the tree of a huge body never exists whole. Owns
// the package and the tree; move-only.
class wordml_document {
  public:
    // Given each child element of w:body in document order (the final w:sectPr included), whole
    // and still linked into the tree, with the namespace URI bound to w:. The element is freed
    // when the sink returns; a sink may change it in place before that.
    using body_element_sink =
        std::function<void(xmlNode* element, std::string_view main_namespace)>;

    // Reads the main part of an opened package, streaming the children of its w:body through
    // `body` (whose is_parent is set here); a second thread inflates the part while this one
    // parses it. Throws quirelane::error saying what is wrong and where, whatever a callback of
    // `body` throws, or quirelane::stopped once `stop` says so (asked before every piece).
    static wordml_document read(wordml_package package, child_stream body,
                                const stop_request& stop = {});

    // read, with each child handed whole to `take` (an empty sink drops it).
    static wordml_document read(wordml_package package, const body_element_sink& take,
                                const stop_request& stop = {});

    // wordml_package::open, then read.
    static wordml_document open(const std::filesystem::path& path, const body_element_sink& take,
                                const stop_request& stop = {});

    // Reads the body again, as read does; the rest of the main part is already here.
    void read_body_again(child_stream body, const stop_request& stop = {}) const;
    // read_body_again from `pieces`, the main part as the caller gives it.
    void read_body_from(const piece_source& pieces, child_stream body) const;

    const zip_package& package() const { return package_.package; }
    // The package with the parts found for the main part (styles, numbering, settings).
    const wordml_package& parts() const { return package_; }
    const zip_entry& main_part() const { return *package_.main_part; }
    const std::vector<style>& styles() const { return package_.styles; }

    // The namespace URI bound to the prefix w: the transitional or the Strict one.
    const std::string& main_namespace() const { return main_namespace_; }

    // The main part without its body's content: w:body is there, empty.
    xmlDoc* tree() const { return tree_.get(); }
    xmlNode* body() const { return body_; }

  private:
    explicit wordml_document(wordml_package package) : package_(std::move(package)) {}

    // Parses the main part with the body's children streamed through `body`.
    xml_doc_ptr parse_main_part(child_stream body, const stop_request& stop) const;

    wordml_package package_;
    xml_doc_ptr tree_;
    xmlNode* body_ = nullptr;
    std::string main_namespace_;
};

}  // namespace quirelane::document
