#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "document/c_handles.h"
#include "document/wordml_package.h"

namespace quirelane::document {

// A WordprocessingML document opened from a path: the package, its styles and the parsed tree
// of its main document part. Owns all of them; move-only.
//
// Body elements are handed out as xmlNode* handles into the tree. They stay valid while the
// document lives and the elements stay in its tree; a writer may change them in place.
class wordml_document {
public:
    // Throws quirelane::error saying what is wrong with the file and where.
    static wordml_document open(const std::filesystem::path& path);

    const zip_package& package() const { return package_.package; }
    const zip_entry& main_part() const { return *package_.main_part; }
    const std::vector<style>& styles() const { return package_.styles; }

    // The namespace URI bound to the prefix w: the transitional or the Strict one.
    const std::string& main_namespace() const { return main_namespace_; }

    xmlDoc* tree() const { return tree_.get(); }
    xmlNode* body() const { return body_; }

    // Every child element of w:body in document order, the final w:sectPr included.
    std::vector<xmlNode*> body_elements() const;

private:
    explicit wordml_document(wordml_package package) : package_(std::move(package)) {}

    wordml_package package_;
    xml_doc_ptr tree_;
    xmlNode* body_ = nullptr;
    std::string main_namespace_;
};

}  // namespace quirelane::document
