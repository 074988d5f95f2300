/*
 * Turns each source path into a stem fit for a folder name, then numbers it until its case-folded
 * form is new among the names taken in this call.
 */
#include "cli/source_folders.h"

#include <filesystem>
#include <set>

namespace quirelane::cli {
namespace {

// Folds ASCII letters only; other bytes pass unchanged.
std::string folded(const std::string& name) {
    std::string f = name;
    for (char& c : f) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return f;
}

std::string safe_stem(const std::string& source) {
    std::string stem = std::filesystem::path(source).stem().string();
    if (stem.find_first_not_of('.') == std::string::npos) return "document";
    if (stem.front() == '.' || stem.front() == '-') stem.front() = '_';
    return stem;
}

}  // namespace

std::vector<std::string> source_folder_names(const std::vector<std::string>& sources) {
    std::vector<std::string> names;
    std::set<std::string> taken;
    for (const std::string& source : sources) {
        const std::string stem = safe_stem(source);
        std::string name = stem;
        // The set holds folded names while the result keeps its case: a/Report.docx, b/report.docx
        // and c/Report.docx give Report, report-2 and Report-3.
        for (int n = 2; !taken.insert(folded(name)).second; ++n) {
            name = stem + "-" + std::to_string(n);
        }
        names.push_back(std::move(name));
    }
    return names;
}

}  // namespace quirelane::cli
