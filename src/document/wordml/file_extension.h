#pragma once

#include <array>
#include <string_view>

#include "document/wordml/wordml_package.h"

namespace quirelane::document {

// The file name extensions of WordprocessingML packages: a document, a macro-enabled document,
// a template and a macro-enabled template. A word processor opens a package only under the
// extension of its main part's content type.
inline constexpr std::array<std::string_view, 4> wordml_extensions = {".docx", ".docm", ".dotx",
                                                                      ".dotm"};

// The extension of a package whose main part has `content_type` (compared as media types are,
// ASCII letter case and parameters aside); ".docx" for a type it does not know.
std::string_view extension_for_content_type(std::string_view content_type);

// The content type [Content_Types].xml gives the package's main part: its Override, else the
// Default of its name's extension; empty when it gives none. Throws quirelane::error when the
// content types are damaged.
std::string main_part_content_type(wordml_package& package);

// The extension parts of `package` are saved under, from its main part's content type;
// ".docx" when the content types do not say or cannot be read, as a part of such a package has
// always been saved.
std::string_view part_extension(wordml_package& package);

}  // namespace quirelane::document
