#include "document/wordml/file_extension.h"

#include <string>

#include "document/error.h"
#include "document/package/part_names.h"

namespace quirelane::document {
namespace {

struct typed_extension {
    std::string_view content_type;
    std::string_view extension;
};

// Strict documents' main parts have the transitional document's type.
constexpr typed_extension main_part_types[] = {
    {"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml", ".docx"},
    {"application/vnd.ms-word.document.macroEnabled.main+xml", ".docm"},
    {"application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml", ".dotx"},
    {"application/vnd.ms-word.template.macroEnabledTemplate.main+xml", ".dotm"},
};

// A media type without its parameters and the white space around it.
std::string_view bare_type(std::string_view type) {
    type = type.substr(0, type.find(';'));
    const auto first = type.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = type.find_last_not_of(" \t");
    return type.substr(first, last - first + 1);
}

}  // namespace

std::string_view extension_for_content_type(std::string_view content_type) {
    // Media types compare without regard to ASCII letter case, as part names do.
    const std::string bare = fold_part_name(bare_type(content_type));
    for (const typed_extension& t : main_part_types) {
        if (bare == fold_part_name(t.content_type)) return t.extension;
    }
    return main_part_types[0].extension;
}

std::string main_part_content_type(wordml_package& package) {
    const content_types* types = package.manifest.types(package.package);
    if (!types || !package.main_part) return {};
    const zip_entry& main = *package.main_part;
    for (const content_types::child& c : types->children) {
        if (c.kind == content_types::child_kind::override_part && c.part == main.index) {
            return c.content_type;
        }
    }
    const auto dot = main.name.rfind('.');
    const auto slash = main.name.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    const std::string extension = fold_part_name(std::string_view(main.name).substr(dot + 1));
    for (const content_types::child& c : types->children) {
        if (c.kind == content_types::child_kind::default_extension &&
            fold_part_name(c.name) == extension) {
            return c.content_type;
        }
    }
    return {};
}

std::string_view part_extension(wordml_package& package) {
    try {
        return extension_for_content_type(main_part_content_type(package));
    } catch (const error&) {
        return extension_for_content_type({});
    }
}

}  // namespace quirelane::document
