#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace quirelane::document {

// External relationship targets that name a file beside the document, such as a sub-document
// or a hyperlink to "chapters/ch1.docx": a reader resolves them from the folder the document
// is in, so a copy written to another folder must be given them anew.

// Whether an external target is a relative reference that resolves from the document's folder:
// not empty, without a scheme ("http:", "mailto:", "file:", a drive letter's "C:"), not a path
// from a root ("/x", "\\server\share"), and not a fragment or query of the document itself.
bool resolves_from_document_folder(std::string_view target);

// The reference that leads from the folder `from` to the folder `to`, ending in '/' and with
// its names %-escaped as a URI's path segments are ("../../docs/", "../my%20files/"); empty when
// they are the same folder. Both are absolute; they are compared by their names, as a reader
// resolves a reference (`..` leaves the folder as the path names it). Empty as well when no
// relative reference leads there (other roots, on systems that have several).
std::string folder_reference(const std::filesystem::path& from, const std::filesystem::path& to);

// `target` (one that resolves_from_document_folder) as it reads from a folder whose reference
// to the document's folder is `base` (folder_reference): "chapters/ch1.docx" with "../docs/"
// gives "../docs/chapters/ch1.docx". Backslashes of its path, as Windows writes them, become
// '/'; leading "./" and "../" are taken into `base` ("../x" with "../docs/" gives "../x");
// its query and fragment stay as they are.
std::string relocated_target(std::string_view target, std::string_view base);

}  // namespace quirelane::document
