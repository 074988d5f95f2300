#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "document/package/zip_package.h"
#include "document/xml/part_text.h"

namespace quirelane::document {

// The namespaces of the package's own parts, and the content type of a relationships part.
inline constexpr std::string_view relationships_namespace =
    "http://schemas.openxmlformats.org/package/2006/relationships";
inline constexpr std::string_view content_types_namespace =
    "http://schemas.openxmlformats.org/package/2006/content-types";
inline constexpr std::string_view relationships_content_type =
    "application/vnd.openxmlformats-package.relationships+xml";

// What a relationship's type says about its target, as far as Quirelane reads or prunes it.
enum class relationship_kind {
    other,  // nothing read here
    office_document,
    styles,
    numbering,
    settings,
    extended_properties,  // docProps/app.xml
    // Named by relationship id from a part's content: image, hyperlink, chart, OLE object,
    // embedded package, diagram parts, sub-document, alternative format chunk, control, media,
    // 3D model.
    named_by_id,
    header_footer,  // named by id from section properties
    footnotes,
    endnotes,
    comments,
    comments_extended,
    comments_ids,
    comments_extensible,
    people,
    // The package's digital signatures (from the package root): their origin, which relates
    // the signature parts.
    signature_origin,
};

// The kind of a relationship type, transitional or Strict. The main document, styles,
// numbering, settings and extended properties are known by their officeDocument types only; the
// signatures' origin by its package type; the other kinds also by the last segment of a type under
// schemas.microsoft.com/office/.
relationship_kind kind_of(std::string_view type);

struct relationship {
    std::string id;
    std::string type;  // as written
    relationship_kind kind = relationship_kind::other;
    std::string target;                        // as written
    std::optional<zip_uint64_t> target_entry;  // the entry of an internal target that exists
    bool external = false;
    std::size_t child = 0;  // its element's place among its root's children
};

// One part's relationships, as its relationships part lists them.
struct part_relationships {
    std::optional<zip_uint64_t> entry;  // the relationships part; none when the part has none
    // Its root is a Relationships element. Its Relationship children are listed either way.
    bool root_is_relationships = true;
    std::vector<relationship> relationships;
    std::optional<part_text> text;  // when asked for, to be rewritten

    // The first relationship of `kind`, or nullptr.
    const relationship* first_of(relationship_kind kind) const;
};

// [Content_Types].xml, child by child.
struct content_types {
    enum class child_kind { other, default_extension, override_part };
    struct child {
        child_kind kind = child_kind::other;
        std::string name;                  // the extension, or the part name without its '/'
        std::optional<zip_uint64_t> part;  // the entry an override names, when there is one
        std::string content_type;          // as written
    };

    zip_uint64_t entry = 0;
    std::vector<child> children;  // by child of the root
    part_text text;
};

// The package's parts by name, the relationships of each part and the content types, each
// relationships part and the content types parsed once, when first asked for, and kept. Parts
// are named by node: an entry's index, or package_node() for the package itself. Holds no
// reference to the package: it is given to every call that reads.
class package_manifest {
  public:
    explicit package_manifest(const zip_package& package);

    std::size_t entry_count() const { return names_.size(); }
    std::size_t package_node() const { return names_.size(); }
    // The name of a node's part: its entry's name, "" for the package.
    std::string_view name_of(std::size_t node) const {
        return node == package_node() ? std::string_view{} : std::string_view(names_[node]);
    }

    // The entry of a part name, compared as package part names are (ASCII letter case aside);
    // a name not found as it is written is looked up again with its %-escapes decoded.
    std::optional<zip_uint64_t> entry_named(std::string_view name) const;

    // The relationships of `node`'s part, read the first time they are asked for; with
    // `with_text`, its relationships part's text is kept too (it is read again only when the
    // text is asked for after a reading without it). Throws quirelane::error when the
    // relationships part is damaged; a root other than Relationships is left to the caller
    // (root_is_relationships).
    const part_relationships& relationships(const zip_package& package, std::size_t node,
                                            bool with_text = false);

    // The content types, read the first time they are asked for; nullptr when the package has
    // none. Throws quirelane::error when they are damaged or name no content types.
    const content_types* types(const zip_package& package);

  private:
    std::vector<std::string> names_;  // by entry index
    std::unordered_map<std::string, zip_uint64_t> by_folded_name_;
    std::unordered_map<std::size_t, part_relationships> relationships_;  // by node
    std::optional<content_types> types_;
    bool types_read_ = false;
};

// Reads a parsed part's bytes, bounded by the parsed-part limit.
std::string read_xml_part(const zip_package& package, const zip_entry& entry);

}  // namespace quirelane::document
