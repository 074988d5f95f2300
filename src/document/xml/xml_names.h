#pragma once

#include <libxml/tree.h>

#include <optional>
#include <string>
#include <string_view>

#include "document/c_handles.h"

namespace quirelane::document {

// The WordprocessingML main namespace, transitional and ISO/IEC 29500 Strict.
inline constexpr std::string_view transitional_main_namespace =
    "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
inline constexpr std::string_view strict_main_namespace =
    "http://purl.oclc.org/ooxml/wordprocessingml/main";

inline bool is_main_namespace(std::string_view uri) {
    return uri == transitional_main_namespace || uri == strict_main_namespace;
}

// The namespace of the attributes that name a relationship of the part (r:id, r:embed, ...):
// see names_relationship.
inline constexpr std::string_view transitional_relationships_namespace =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr std::string_view strict_relationships_namespace =
    "http://purl.oclc.org/ooxml/officeDocument/relationships";

// The namespace of relationship ids that goes with a part's main namespace: Strict's for a
// Strict part, else the transitional one.
inline std::string_view relationships_namespace_for(std::string_view main_namespace) {
    return main_namespace == strict_main_namespace ? strict_relationships_namespace
                                                   : transitional_relationships_namespace;
}

// VML's office namespace, whose o:relid names a relationship of the part too.
inline constexpr std::string_view vml_office_namespace = "urn:schemas-microsoft-com:office:office";

// The namespaces of Word's own additions that the comments and their companions use: w14:paraId
// on a comment's paragraphs, commentsExtended and people (w15), commentsIds (w16cid),
// commentsExtensible (w16cex).
inline constexpr std::string_view w14_namespace =
    "http://schemas.microsoft.com/office/word/2010/wordml";
inline constexpr std::string_view w15_namespace =
    "http://schemas.microsoft.com/office/word/2012/wordml";
inline constexpr std::string_view w16cid_namespace =
    "http://schemas.microsoft.com/office/word/2016/wordml/cid";
inline constexpr std::string_view w16cex_namespace =
    "http://schemas.microsoft.com/office/word/2018/wordml/cex";

inline std::string_view as_view(const xmlChar* s) {
    return s ? std::string_view(reinterpret_cast<const char*>(s)) : std::string_view{};
}

inline const xmlChar* as_xml(const char* s) { return reinterpret_cast<const xmlChar*>(s); }

// Whether an attribute names a relationship of its part by id: every attribute in the
// relationships namespace, transitional or Strict (r:id, r:embed, r:link, r:pict, r:dm, r:lo,
// r:qs, r:cs, r:href...), and VML's o:relid. The one rule every layer asks.
inline bool names_relationship(std::string_view ns, std::string_view local_name) {
    return ns == transitional_relationships_namespace || ns == strict_relationships_namespace ||
           (ns == vml_office_namespace && local_name == "relid");
}

inline bool names_relationship(const xmlAttr* a) {
    return a && a->ns && names_relationship(as_view(a->ns->href), as_view(a->name));
}

// Whether `element` has an attribute that names a relationship (a hyperlink with one leads
// outside its document, or to another part's file).
inline bool has_relationship_attribute(const xmlNode* element) {
    for (const xmlAttr* a = element ? element->properties : nullptr; a; a = a->next) {
        if (names_relationship(a)) return true;
    }
    return false;
}

// True when `node` is an element named `local_name` in namespace `ns`.
inline bool is_element(const xmlNode* node, std::string_view ns, std::string_view local_name) {
    return node && node->type == XML_ELEMENT_NODE && node->ns &&
           as_view(node->name) == local_name && as_view(node->ns->href) == ns;
}

// A value of the on/off type: "true", "on" and "1" say on; "false", "off", "0" and every value
// the type does not have ("yes", "TRUE", "") say off, as word processors read them.
inline bool on_off_value(std::string_view value) {
    return value == "1" || value == "true" || value == "on";
}

// An on/off property's w:val: absent means on, else what the value says.
inline bool is_on(std::optional<std::string_view> value) { return !value || on_off_value(*value); }

// The value of the attribute `local_name` in namespace `ns`, if present.
inline std::optional<std::string> attribute(const xmlNode* node, const std::string& ns,
                                            const char* local_name) {
    const xml_char_ptr value(xmlGetNsProp(node, as_xml(local_name), as_xml(ns.c_str())));
    if (!value) return std::nullopt;
    return std::string(as_view(value.get()));
}

}  // namespace quirelane::document
