#pragma once

#include <libxml/tree.h>

#include <string_view>
#include <vector>

namespace quirelane::document {

// Walks of an element's subtree in document order. Only element children are descended into: a
// parsed part holds no entity references, since DTDs are refused.

// The element after `node` in document order within the subtree of `root`, or nullptr.
xmlNode* next_element(xmlNode* node, const xmlNode* root);

// Every element `ns`:`element` from `context` down, `context` included, in document order:
// what "descendant-or-self::w:E" selects.
std::vector<xmlNode*> descendants_or_self(xmlNode* context, std::string_view ns,
                                          std::string_view element);

}  // namespace quirelane::document
