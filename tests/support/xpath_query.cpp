/*
 * Compiles an XPath expression once and evaluates it from any node given later. The constructor
 * sets up the context and binds w; nodes_from then reuses both, changing only the context node.
 */
#include "support/xpath_query.h"

#include <libxml/xpathInternals.h>

#include <stdexcept>

namespace quirelane::test {
namespace {

const xmlChar* as_xml(const char* s) { return reinterpret_cast<const xmlChar*>(s); }

struct object_deleter {
    void operator()(xmlXPathObject* p) const noexcept { xmlXPathFreeObject(p); }
};

}  // namespace

xpath_query::xpath_query(xmlDoc* doc, const std::string& main_namespace, const char* expression)
    : expression_(expression),
      context_(xmlXPathNewContext(doc)),
      compiled_(xmlXPathCompile(as_xml(expression))) {
    if (!context_ || !compiled_) {
        throw std::runtime_error(std::string("invalid XPath query ") + expression);
    }
    // Prefixes are looked up at evaluation, so binding w after compiling is early enough.
    if (xmlXPathRegisterNs(context_.get(), as_xml("w"), as_xml(main_namespace.c_str())) != 0) {
        throw std::runtime_error("cannot bind the w prefix for XPath");
    }
}

std::vector<xmlNode*> xpath_query::nodes_from(xmlNode* context) const {
    context_->node = context;
    const std::unique_ptr<xmlXPathObject, object_deleter> result(
        xmlXPathCompiledEval(compiled_.get(), context_.get()));
    if (!result) throw std::runtime_error("XPath query " + expression_ + " failed");
    std::vector<xmlNode*> nodes;
    // An expression yielding a number or string gives an empty list. The pointers are copied out
    // because the set is freed with the result.
    if (result->type == XPATH_NODESET && result->nodesetval) {
        const xmlNodeSet* set = result->nodesetval;
        nodes.assign(set->nodeTab, set->nodeTab + set->nodeNr);
    }
    return nodes;
}

}  // namespace quirelane::test
