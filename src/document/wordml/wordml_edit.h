#pragma once

#include <libxml/tree.h>

#include <initializer_list>
#include <string>
#include <string_view>

namespace quirelane::document {

// Small changes to a WordprocessingML tree, with new elements and attributes in the namespace of
// the element they go into.

// A new element `local_name` in the namespace of `context`, not yet in the tree. Throws
// quirelane::error when out of memory.
xmlNode* new_element(const xmlNode* context, const char* local_name);

// Sets the attribute w:`local_name` of `element` (prefixed: an attribute without a prefix has no
// namespace, so a prefix is declared where the namespace is the default one).
void set_attribute(xmlNode* element, const char* local_name, const std::string& value);

// The first element child of `parent` named `local_name` in the namespace of `parent`.
xmlNode* child_named(const xmlNode* parent, std::string_view local_name);

// Puts `child` into `parent` before its first element child whose local name is not one of
// `before_it` (the elements the schema puts first), or last.
void insert_child(xmlNode* parent, xmlNode* child,
                  std::initializer_list<std::string_view> before_it);

}  // namespace quirelane::document
