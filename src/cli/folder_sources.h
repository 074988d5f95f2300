#pragma once

#include <string>
#include <vector>

namespace quirelane::cli {

// Whether `name` (a file name, without its folder) is one a folder source splits: a Word
// document, macro-enabled document or template (.docx, .docm, .dotx, .dotm, case aside), not
// hidden (a leading ".") and not the owner file a word processor keeps beside an open document
// (a leading "~$").
bool is_folder_document(const std::string& name);

// The Word documents in `folder`, by their paths in code-point order: those standing directly in
// it, and with `recursive` those of its subfolders too (links to folders are not followed).
// Throws quirelane::error when the folder cannot be read.
std::vector<std::string> folder_documents(const std::string& folder, bool recursive);

}  // namespace quirelane::cli
