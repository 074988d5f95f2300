/*
 * Opens an archive and resolves its main, numbering, settings and styles parts by reading
 * relationship parts directly. The open function calls read_relationships twice, first for the
 * package and then for the main part found through it. Lookups by type go through find_type, and
 * targets become entry names through resolve_part_target before the archive is searched. Problems
 * with the main part throw, while absent optional parts are left null or empty.
 */
#include "document/wordml_package.h"

#include <optional>
#include <string_view>

#include "document/error.h"
#include "document/limits.h"
#include "document/part_names.h"
#include "document/xml_names.h"
#include "document/xml_parser.h"

namespace quirelane::document {
namespace {

constexpr std::string_view relationships_namespace =
    "http://schemas.openxmlformats.org/package/2006/relationships";
// Each list of types holds the transitional URI first and the Strict one second; either is
// accepted, whatever namespace the main part uses.
constexpr std::string_view office_document_types[] = {
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument",
    "http://purl.oclc.org/ooxml/officeDocument/relationships/officeDocument",
};
constexpr std::string_view styles_types[] = {
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles",
    "http://purl.oclc.org/ooxml/officeDocument/relationships/styles",
};
constexpr std::string_view numbering_types[] = {
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering",
    "http://purl.oclc.org/ooxml/officeDocument/relationships/numbering",
};
constexpr std::string_view settings_types[] = {
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings",
    "http://purl.oclc.org/ooxml/officeDocument/relationships/settings",
};

[[noreturn]] void not_wordml(const std::string& why) {
    throw error("not a WordprocessingML document: " + why);
}

// One relationship as written: target is the raw attribute text, which has to be resolved against
// the source part before it names an entry.
struct relationship {
    std::string type;
    std::string target;
    bool external = false;
};

// The relationships of `part` ("" for the package), empty when it has no relationships part.
std::vector<relationship> read_relationships(const zip_package& pkg, std::string_view part) {
    std::vector<relationship> rels;
    const std::string rels_name = relationships_part_of(part);
    const zip_entry* entry = pkg.find(rels_name);
    // For the package an empty list later becomes the error about a missing main document part;
    // for the main part it just means no styles, numbering or settings.
    if (!entry) return rels;
    xml_doc_ptr doc = parse_xml(read_xml_part(pkg, *entry), entry->name);
    xmlNode* root = xmlDocGetRootElement(doc.get());
    for (xmlNode* n = root ? root->children : nullptr; n; n = n->next) {
        if (!is_element(n, relationships_namespace, "Relationship")) continue;
        relationship r;
        // xmlGetProp returns an allocated copy, so each value gets an owner that outlasts the
        // conversion to std::string below.
        xml_char_ptr type(xmlGetProp(n, as_xml("Type")));
        xml_char_ptr target(xmlGetProp(n, as_xml("Target")));
        xml_char_ptr mode(xmlGetProp(n, as_xml("TargetMode")));
        r.type = std::string(as_view(type.get()));
        r.target = std::string(as_view(target.get()));
        // The match is exact and case-sensitive; any other mode counts as internal.
        r.external = as_view(mode.get()) == "External";
        rels.push_back(std::move(r));
    }
    return rels;
}

// The outer loop runs over the relationships, so their order in the file decides, not the order of
// the types. If a Strict styles relationship precedes a transitional one, the Strict one is
// returned. The result points into rels, which must outlive it.
template <std::size_t N>
const relationship* find_type(const std::vector<relationship>& rels,
                              const std::string_view (&types)[N]) {
    for (const auto& r : rels) {
        for (auto t : types) {
            if (r.type == t) return &r;
        }
    }
    return nullptr;
}

}  // namespace

// The size limit applies to every part read through here, relationship parts and styles alike.
std::string read_xml_part(const zip_package& package, const zip_entry& entry) {
    return package.read(entry, limits::max_parsed_part_bytes);
}

wordml_package wordml_package::open(const std::filesystem::path& path) {
    wordml_package w{zip_package::open(path), nullptr, {}};
    // Bound to the package inside w, so the entry pointers stored below refer to the archive that
    // is returned.
    const zip_package& pkg = w.package;

    if (!pkg.find("[Content_Types].xml")) not_wordml("the package has no [Content_Types].xml");

    // Kept in a named variable because office points into it.
    const auto package_rels = read_relationships(pkg, "");
    const relationship* office = find_type(package_rels, office_document_types);
    if (!office)
        not_wordml("the package has no main document part (no officeDocument relationship)");
    if (office->external) not_wordml("the main document part is an external target");
    // The empty source name stands for the package itself. An empty result means the target gave
    // no usable part name, and is handled as a missing part.
    const std::string main_name = resolve_part_target("", office->target);
    w.main_part = main_name.empty() ? nullptr : pkg.find(main_name);
    if (!w.main_part) {
        // The message quotes the target as the file wrote it, not the resolved name.
        not_wordml("the main document part " + office->target + " is missing");
    }

    const auto main_rels = read_relationships(pkg, w.main_part->name);
    // The part a relationship of one of `types` leads to from the main part, if it is there.
    const auto related = [&](const auto& types) -> const zip_entry* {
        const relationship* r = find_type(main_rels, types);
        if (!r || r->external) return nullptr;
        // Relative targets start from the main part's folder: styles.xml named by
        // word/document.xml means word/styles.xml.
        const std::string name = resolve_part_target(w.main_part->name, r->target);
        return name.empty() ? nullptr : pkg.find(name);
    };
    w.numbering_part = related(numbering_types);
    w.settings_part = related(settings_types);
    // The same checks as in related, so an external, unresolvable or missing styles part leaves
    // the styles empty without an error.
    if (const relationship* styles_rel = find_type(main_rels, styles_types);
        styles_rel && !styles_rel->external) {
        const std::string styles_name = resolve_part_target(w.main_part->name, styles_rel->target);
        if (const zip_entry* styles_entry = styles_name.empty() ? nullptr : pkg.find(styles_name)) {
            xml_doc_ptr styles_doc =
                parse_xml(read_xml_part(pkg, *styles_entry), styles_entry->name);
            xmlNode* root = xmlDocGetRootElement(styles_doc.get());
            // Styles are read with the namespace of their own root; a root outside the main
            // namespaces is skipped.
            if (root && root->ns && is_main_namespace(as_view(root->ns->href))) {
                w.styles = read_styles(styles_doc.get(), std::string(as_view(root->ns->href)));
            }
        }
    }
    return w;
}

}  // namespace quirelane::document
