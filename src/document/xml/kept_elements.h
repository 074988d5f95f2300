#pragma once

#include <libxml/tree.h>

#include "document/c_handles.h"

namespace quirelane::document {

// Copies of elements kept after the tree they came from is gone (a parse that failed or was
// stopped frees its tree at once). The copies live in a document of their own under a copy of
// their source's root element, whose namespace declarations they use as they used the
// source's: each serialises as the element did in its place. Freed with the owner.
class kept_elements {
  public:
    // A copy of `element`, with its subtree, owned here. Throws quirelane::error when memory
    // runs out.
    xmlNode* keep(const xmlNode* element);
    // Frees a copy keep() made, once it is no longer needed.
    void drop(xmlNode* copy);
    // The copy of the source's root the copies stand under (null before the first): its
    // namespace declarations are those the copies use.
    const xmlNode* root() const { return doc_ ? xmlDocGetRootElement(doc_.get()) : nullptr; }

  private:
    xml_doc_ptr doc_;
};

}  // namespace quirelane::document
