#pragma once

#include <optional>
#include <string>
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

}  // namespace quirelane::document
