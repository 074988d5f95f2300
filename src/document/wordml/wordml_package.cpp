/*
 * Opens an archive and finds the parts a WordprocessingML reader needs by following relationships,
 * not fixed part names. The package's relationships lead to the main part, whose own relationships
 * lead to numbering, settings and styles. A fault on the way to the main part throws, while a
 * missing optional part leaves a null pointer or no styles. Only the styles part is parsed here.
 */
#include "document/wordml/wordml_package.h"

#include <string_view>

#include "document/error.h"
#include "document/xml/xml_names.h"
#include "document/xml/xml_parser.h"

namespace quirelane::document {
namespace {

[[noreturn]] void not_wordml(const std::string& why) {
    throw error("not a WordprocessingML document: " + why);
}

}  // namespace

wordml_package wordml_package::open(const std::filesystem::path& path) {
    zip_package archive = zip_package::open(path);
    package_manifest manifest(archive);
    // The manifest is built from the archive first, because this line moves the archive away.
    // Everything after it goes through w.package.
    wordml_package w{std::move(archive), std::move(manifest), nullptr, {}};
    const zip_package& pkg = w.package;

    if (!pkg.find("[Content_Types].xml")) not_wordml("the package has no [Content_Types].xml");

    const relationship* office = w.manifest.relationships(pkg, w.manifest.package_node())
                                     .first_of(relationship_kind::office_document);
    if (!office)
        not_wordml("the package has no main document part (no officeDocument relationship)");
    if (office->external) not_wordml("the main document part is an external target");
    if (!office->target_entry) {
        not_wordml("the main document part " + office->target + " is missing");
    }
    // target_entry holds an index into entries(), so this pointer refers to the archive now owned
    // by w.
    w.main_part = &pkg.entries()[*office->target_entry];

    // Kept with its text: a part that stands alone rewrites it.
    const part_relationships& main_rels =
        w.manifest.relationships(pkg, w.main_part->index, /*with_text=*/true);
    // The part a relationship of `kind` leads to from the main part, if it is there.
    const auto related = [&](relationship_kind kind) -> const zip_entry* {
        const relationship* r = main_rels.first_of(kind);
        // An external or missing target counts as no part at all, unlike the main part, where
        // either one throws.
        if (!r || r->external || !r->target_entry) return nullptr;
        return &pkg.entries()[*r->target_entry];
    };
    w.numbering_part = related(relationship_kind::numbering);
    w.settings_part = related(relationship_kind::settings);
    if (const zip_entry* styles_entry = related(relationship_kind::styles)) {
        xml_doc_ptr styles_doc = parse_xml(read_xml_part(pkg, *styles_entry), styles_entry->name);
        xmlNode* root = xmlDocGetRootElement(styles_doc.get());
        // A styles part whose root is in another namespace is ignored and the list stays empty.
        // Otherwise its own namespace is passed on, not the main part's.
        if (root && root->ns && is_main_namespace(as_view(root->ns->href))) {
            w.styles = read_styles(styles_doc.get(), std::string(as_view(root->ns->href)));
        }
    }
    return w;
}

}  // namespace quirelane::document
