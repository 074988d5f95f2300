#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/c_handles.h"

namespace quirelane::document {

// An XPath 1.0 expression compiled once for a document, with the prefix w bound to the
// document's main namespace. Evaluated from any node of that document's tree.
class xpath_query {
  public:
    // Throws quirelane::error when the expression does not compile.
    xpath_query(xmlDoc* doc, const std::string& main_namespace, const char* expression);

    // The nodes the expression selects from `context`, in document order.
    std::vector<xmlNode*> nodes_from(xmlNode* context) const;

    // The string value of the first node selected from `context`, if any.
    std::optional<std::string> first_value_from(xmlNode* context) const;

  private:
    xpath_object_ptr evaluate(xmlNode* context) const;

    std::string expression_;
    xpath_context_ptr context_;
    xpath_comp_expr_ptr compiled_;
};

// The same results as two XPath expressions the engine asks of every body element, found by
// walking the element tree instead of evaluating XPath. Only element children are descended
// into: a parsed part holds no entity references, since DTDs are refused.

// The value of the attribute `ns`:`attribute` of the first element `ns`:`element` below
// `context` (in document order) that has it, if any: what ".//w:E/@w:A" selects first.
std::optional<std::string> first_descendant_attribute(xmlNode* context, std::string_view ns,
                                                      std::string_view element,
                                                      std::string_view attribute);

// Every element `ns`:`element` from `context` down, `context` included, in document order:
// what "descendant-or-self::w:E" selects.
std::vector<xmlNode*> descendants_or_self(xmlNode* context, std::string_view ns,
                                          std::string_view element);

}  // namespace quirelane::document
