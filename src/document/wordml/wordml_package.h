#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "document/package/zip_package.h"
#include "document/wordml/package_manifest.h"
#include "document/wordml/styles.h"

namespace quirelane::document {

// A package known to hold a WordprocessingML document: the archive, its main document part
// (found through the package's officeDocument relationship) and the styles that part uses
// (found through the main part's relationships). The main part itself is not read here.
struct wordml_package {
    zip_package package;
    // The relationships read so far: the package's and the main part's, the latter with its text.
    package_manifest manifest;
    const zip_entry* main_part = nullptr;  // points into package.entries()
    std::vector<style> styles;
    // The main part's numbering and settings parts, when it has them; into package.entries().
    const zip_entry* numbering_part = nullptr;
    const zip_entry* settings_part = nullptr;

    // Throws quirelane::error saying why the file is not a WordprocessingML package.
    static wordml_package open(const std::filesystem::path& path);
};

}  // namespace quirelane::document
