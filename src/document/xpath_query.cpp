/*
 * Runs a compiled XPath expression against chosen nodes of one document, and also offers plain
 * element walks that need no XPath. The constructor compiles the expression and binds the prefix w
 * once, so that each evaluation only sets the context node and runs it. The query methods share
 * that evaluation step and copy what they need out of its result before it is freed.
 */
#include "document/xpath_query.h"

#include <libxml/xpathInternals.h>

#include "document/error.h"
#include "document/xml_names.h"

namespace quirelane::document {

xpath_query::xpath_query(xmlDoc* doc, const std::string& main_namespace, const char* expression)
    : expression_(expression),
      context_(xmlXPathNewContext(doc)),
      compiled_(xmlXPathCompile(as_xml(expression))) {
    // Covers both a failed context and an expression that does not compile; the members are
    // already handles, so a throw here releases whichever was made.
    if (!context_ || !compiled_) throw error(std::string("invalid XPath query ") + expression);
    if (xmlXPathRegisterNs(context_.get(), as_xml("w"), as_xml(main_namespace.c_str())) != 0) {
        throw error("cannot bind the w prefix for XPath");
    }
}

xpath_object_ptr xpath_query::evaluate(xmlNode* context) const {
    // Relative paths start from this node. It is written into the shared context even though the
    // method is const, so one query object must not be evaluated on two threads at once.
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
        // Only pointers are copied. Elements and attributes belong to the document and outlive the
        // result, but namespace nodes are copies that libxml2 frees with the set.
        nodes.assign(set->nodeTab, set->nodeTab + set->nodeNr);
    }
    return nodes;
}

std::optional<std::string> xpath_query::first_value_from(xmlNode* context) const {
    const auto result = evaluate(context);
    // An expression that yields a number, string or boolean, such as count(...), also ends here as
    // no value.
    if (result->type != XPATH_NODESET || !result->nodesetval || result->nodesetval->nodeNr == 0) {
        return std::nullopt;
    }
    xml_char_ptr value(xmlNodeGetContent(result->nodesetval->nodeTab[0]));
    return std::string(as_view(value.get()));
}

namespace {

// The element after `node` in document order within the subtree of `root`, or nullptr.
xmlNode* next_element(xmlNode* node, const xmlNode* root) {
    for (xmlNode* c = node->children; c; c = c->next) {
        if (c->type == XML_ELEMENT_NODE) return c;
    }
    // Reached when `node` has no element child: goes up to the nearest ancestor with a later
    // element sibling, but never past `root`.
    for (; node && node != root; node = node->parent) {
        for (xmlNode* s = node->next; s; s = s->next) {
            if (s->type == XML_ELEMENT_NODE) return s;
        }
    }
    return nullptr;
}

}  // namespace

std::optional<std::string> first_descendant_attribute(xmlNode* context, std::string_view ns,
                                                      std::string_view element,
                                                      std::string_view attribute) {
    for (xmlNode* n = next_element(context, context); n; n = next_element(n, context)) {
        if (!is_element(n, ns, element)) continue;
        for (xmlAttr* a = n->properties; a; a = a->next) {
            // The check on `ns` comes first because an unprefixed attribute has a null one.
            if (a->ns && as_view(a->name) == attribute && as_view(a->ns->href) == ns) {
                xml_char_ptr value(xmlNodeGetContent(reinterpret_cast<xmlNode*>(a)));
                return std::string(as_view(value.get()));
            }
        }
    }
    return std::nullopt;
}

std::vector<xmlNode*> descendants_or_self(xmlNode* context, std::string_view ns,
                                          std::string_view element) {
    std::vector<xmlNode*> found;
    // A context such as the document node gives an empty list, even if matching elements lie below
    // it.
    if (context->type != XML_ELEMENT_NODE) return found;
    for (xmlNode* n = context; n; n = next_element(n, context)) {
        if (is_element(n, ns, element)) found.push_back(n);
    }
    return found;
}

}  // namespace quirelane::document
