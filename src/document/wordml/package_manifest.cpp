#include "document/wordml/package_manifest.h"

#include "document/c_handles.h"
#include "document/error.h"
#include "document/limits.h"
#include "document/package/part_names.h"
#include "document/xml/xml_names.h"
#include "document/xml/xml_parser.h"

namespace quirelane::document {
namespace {

constexpr std::string_view office_type_prefixes[] = {
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/",
    "http://purl.oclc.org/ooxml/officeDocument/relationships/",
};
constexpr std::string_view microsoft_type_prefix = "http://schemas.microsoft.com/office/";
constexpr std::string_view signature_origin_type =
    "http://schemas.openxmlformats.org/package/2006/relationships/digital-signature/origin";

struct named_kind {
    std::string_view name;
    relationship_kind kind;
};

// Known by their officeDocument types only.
constexpr named_kind office_kinds[] = {
    {"officeDocument", relationship_kind::office_document},
    {"styles", relationship_kind::styles},
    {"numbering", relationship_kind::numbering},
    {"settings", relationship_kind::settings},
    {"extended-properties", relationship_kind::extended_properties},
    {"extendedProperties", relationship_kind::extended_properties},  // Strict
};

// Searched for both the office and the Microsoft vocabularies. Names must match exactly, letter
// case included.
constexpr named_kind any_vocabulary_kinds[] = {
    {"header", relationship_kind::header_footer},
    {"footer", relationship_kind::header_footer},
    {"footnotes", relationship_kind::footnotes},
    {"endnotes", relationship_kind::endnotes},
    {"comments", relationship_kind::comments},
    {"commentsExtended", relationship_kind::comments_extended},
    {"commentsIds", relationship_kind::comments_ids},
    {"commentsExtensible", relationship_kind::comments_extensible},
    {"people", relationship_kind::people},
    {"image", relationship_kind::named_by_id},
    {"hyperlink", relationship_kind::named_by_id},
    {"chart", relationship_kind::named_by_id},
    {"chartEx", relationship_kind::named_by_id},
    {"oleObject", relationship_kind::named_by_id},
    {"package", relationship_kind::named_by_id},
    {"diagramData", relationship_kind::named_by_id},
    {"diagramLayout", relationship_kind::named_by_id},
    {"diagramQuickStyle", relationship_kind::named_by_id},
    {"diagramColors", relationship_kind::named_by_id},
    {"diagramDrawing", relationship_kind::named_by_id},
    {"subDocument", relationship_kind::named_by_id},
    {"aFChunk", relationship_kind::named_by_id},
    {"control", relationship_kind::named_by_id},
    {"video", relationship_kind::named_by_id},
    {"audio", relationship_kind::named_by_id},
    {"media", relationship_kind::named_by_id},
    {"hdphoto", relationship_kind::named_by_id},
    {"model3d", relationship_kind::named_by_id},
};

std::string property(xmlNode* element, const char* name) {
    // xmlGetProp hands over a string the caller must free, so the handle owns it while the text is
    // copied out.
    const xml_char_ptr value(xmlGetProp(element, as_xml(name)));
    return std::string(as_view(value.get()));
}

}  // namespace

relationship_kind kind_of(std::string_view type) {
    if (type == signature_origin_type) return relationship_kind::signature_origin;
    std::string_view name;
    bool office = false;
    for (std::string_view prefix : office_type_prefixes) {
        if (type.starts_with(prefix)) {
            name = type.substr(prefix.size());
            office = true;
        }
    }
    if (name.empty() && type.starts_with(microsoft_type_prefix)) {
        name = type.substr(type.rfind('/') + 1);
    }
    if (name.empty()) return relationship_kind::other;
    if (office) {
        for (const named_kind& k : office_kinds) {
            if (name == k.name) return k.kind;
        }
    }
    for (const named_kind& k : any_vocabulary_kinds) {
        if (name == k.name) return k.kind;
    }
    return relationship_kind::other;
}

const relationship* part_relationships::first_of(relationship_kind kind) const {
    for (const relationship& r : relationships) {
        if (r.kind == kind) return &r;
    }
    return nullptr;
}

std::string read_xml_part(const zip_package& package, const zip_entry& entry) {
    return package.read(entry, limits::max_parsed_part_bytes);
}

// Names are stored by position and looked up by entry index, so the package must list its entries
// in index order. When two names fold to the same key, emplace keeps the first.
package_manifest::package_manifest(const zip_package& package) {
    for (const zip_entry& e : package.entries()) {
        by_folded_name_.emplace(fold_part_name(e.name), e.index);
        names_.push_back(e.name);
    }
}

// The name as written goes first, so an entry that really has "%20" in its name is preferred to
// one with a space there.
std::optional<zip_uint64_t> package_manifest::entry_named(std::string_view name) const {
    if (name.empty()) return std::nullopt;
    if (auto it = by_folded_name_.find(fold_part_name(name)); it != by_folded_name_.end()) {
        return it->second;
    }
    if (name.find('%') != std::string_view::npos) {
        const std::string decoded = percent_decoded(name);
        if (auto it = by_folded_name_.find(fold_part_name(decoded)); it != by_folded_name_.end()) {
            return it->second;
        }
    }
    return std::nullopt;
}

const part_relationships& package_manifest::relationships(const zip_package& package,
                                                          std::size_t node, bool with_text) {
    if (const auto it = relationships_.find(node); it != relationships_.end()) {
        const part_relationships& known = it->second;
        if (!with_text || known.text || !known.entry) return known;
    }
    const std::string part(name_of(node));
    part_relationships read;
    read.entry = entry_named(relationships_part_of(part));
    if (read.entry) {
        const zip_entry& e = package.entries()[*read.entry];
        const xml_doc_ptr doc = parse_xml(read_xml_part(package, e), e.name);
        xmlNode* root = xmlDocGetRootElement(doc.get());
        read.root_is_relationships = is_element(root, relationships_namespace, "Relationships");
        std::size_t child = 0;
        for (xmlNode* c = root ? root->children : nullptr; c; c = c->next, ++child) {
            if (!is_element(c, relationships_namespace, "Relationship")) continue;
            relationship r;
            r.id = property(c, "Id");
            r.type = property(c, "Type");
            r.kind = kind_of(r.type);
            r.target = property(c, "Target");
            r.external = property(c, "TargetMode") == "External";
            r.child = child;
            if (!r.external) r.target_entry = entry_named(resolve_part_target(part, r.target));
            read.relationships.push_back(std::move(r));
        }
        if (with_text && root) read.text = split_at_root_children(doc.get(), e.name);
    }
    return relationships_.insert_or_assign(node, std::move(read)).first->second;
}

const content_types* package_manifest::types(const zip_package& package) {
    if (types_read_) return types_ ? &*types_ : nullptr;
    const auto i = entry_named("[Content_Types].xml");
    if (!i) {
        types_read_ = true;
        return nullptr;
    }
    const zip_entry& e = package.entries()[*i];
    const xml_doc_ptr doc = parse_xml(read_xml_part(package, e), e.name);
    xmlNode* root = xmlDocGetRootElement(doc.get());
    if (!is_element(root, content_types_namespace, "Types")) {
        throw error("damaged package: " + e.name + " names no content types");
    }
    content_types read;
    read.entry = *i;
    for (xmlNode* c = root->children; c; c = c->next) {
        content_types::child child;
        if (is_element(c, content_types_namespace, "Override")) {
            std::string name = property(c, "PartName");
            if (name.starts_with('/')) name.erase(0, 1);
            child.kind = content_types::child_kind::override_part;
            child.part = entry_named(name);
            child.name = std::move(name);
        } else if (is_element(c, content_types_namespace, "Default")) {
            child.kind = content_types::child_kind::default_extension;
            child.name = property(c, "Extension");
        }
        if (child.kind != content_types::child_kind::other) {
            child.content_type = property(c, "ContentType");
        }
        read.children.push_back(std::move(child));
    }
    read.text = split_at_root_children(doc.get(), e.name);
    types_ = std::move(read);
    types_read_ = true;
    return &*types_;
}

}  // namespace quirelane::document
