#include "document/xpath_query.h"

#include <libxml/xpathInternals.h>

#include "document/error.h"
#include "document/xml_names.h"

namespace quirelane::document {

xpath_query::xpath_query(xmlDoc* doc, const std::string& main_namespace, const char* expression)
    : expression_(expression),
      context_(xmlXPathNewContext(doc)),
      compiled_(xmlXPathCompile(as_xml(expression))) {
    if (!context_ || !compiled_) throw error(std::string("invalid XPath query ") + expression);
    if (xmlXPathRegisterNs(context_.get(), as_xml("w"), as_xml(main_namespace.c_str())) != 0) {
        throw error("cannot bind the w prefix for XPath");
    }
}

xpath_object_ptr xpath_query::evaluate(xmlNode* context) const {
    context_->node = context;
    xpath_object_ptr result(xmlXPathCompiledEval(compiled_.get(), context_.get()));
    if (!result) throw error("XPath query " + expression_ + " failed");
    return result;
}

std::vector<xmlNode*> xpath_query::nodes_from(xmlNode* context) const {
    std::vector<xmlNode*> nodes;
    const auto result = evaluate(context);
    if (result->type == XPATH_NODESET && result->nodesetval) {
        const xmlNodeSet* set = result->nodesetval;
        nodes.assign(set->nodeTab, set->nodeTab + set->nodeNr);
    }
    return nodes;
}

std::optional<std::string> xpath_query::first_value_from(xmlNode* context) const {
    const auto result = evaluate(context);
    if (result->type != XPATH_NODESET || !result->nodesetval || result->nodesetval->nodeNr == 0) {
        return std::nullopt;
    }
    xml_char_ptr value(xmlNodeGetContent(result->nodesetval->nodeTab[0]));
    return std::string(as_view(value.get()));
}

}  // namespace quirelane::document
