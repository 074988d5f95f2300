#pragma once

#include <libxml/xpath.h>

#include <memory>
#include <string>
#include <vector>

namespace quirelane::test {

// An XPath 1.0 expression compiled once for a document, with the prefix w bound to the
// document's main namespace: the tests' own reading of what the engine finds by walking trees.
class xpath_query {
  public:
    // Throws std::runtime_error when the expression does not compile.
    xpath_query(xmlDoc* doc, const std::string& main_namespace, const char* expression);

    // The nodes the expression selects from `context`, in document order.
    std::vector<xmlNode*> nodes_from(xmlNode* context) const;

  private:
    struct context_deleter {
        void operator()(xmlXPathContext* p) const noexcept { xmlXPathFreeContext(p); }
    };
    struct expression_deleter {
        void operator()(xmlXPathCompExpr* p) const noexcept { xmlXPathFreeCompExpr(p); }
    };

    std::string expression_;
    std::unique_ptr<xmlXPathContext, context_deleter> context_;
    std::unique_ptr<xmlXPathCompExpr, expression_deleter> compiled_;
};

}  // namespace quirelane::test
