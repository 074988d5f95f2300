#include "cli/folder_sources.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "document/error.h"
#include "document/utf8_path.h"

namespace quirelane::cli {
namespace {

bool ends_with_extension(const std::string& name, std::string_view extension) {
    if (name.size() <= extension.size()) return false;
    return std::equal(extension.rbegin(), extension.rend(), name.rbegin(), [](char a, char b) {
        return a == (b >= 'A' && b <= 'Z' ? static_cast<char>(b - 'A' + 'a') : b);
    });
}

template <typename Iterator>
void add_documents(Iterator it, std::vector<std::string>& found, const std::string& folder) {
    std::error_code ec;
    for (const Iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        const auto& entry = *it;
        std::error_code type_ec;
        if (!entry.is_regular_file(type_ec)) continue;
        if (is_folder_document(document::utf8_of(entry.path().filename()))) {
            found.push_back(document::utf8_of(entry.path()));
        }
    }
    if (ec) throw error("cannot read the folder " + folder + ": " + ec.message());
}

}  // namespace

bool is_folder_document(const std::string& name) {
    if (name.starts_with(".") || name.starts_with("~$")) return false;
    static constexpr std::array<std::string_view, 4> extensions = {".docx", ".docm", ".dotx",
                                                                   ".dotm"};
    return std::ranges::any_of(
        extensions, [&name](std::string_view e) { return ends_with_extension(name, e); });
}

std::vector<std::string> folder_documents(const std::string& folder, bool recursive) {
    std::vector<std::string> found;
    std::error_code ec;
    const auto options = std::filesystem::directory_options::skip_permission_denied;
    if (recursive) {
        std::filesystem::recursive_directory_iterator it(document::path_from_utf8(folder), options,
                                                         ec);
        if (ec) throw error("cannot read the folder " + folder + ": " + ec.message());
        add_documents(std::move(it), found, folder);
    } else {
        std::filesystem::directory_iterator it(document::path_from_utf8(folder), options, ec);
        if (ec) throw error("cannot read the folder " + folder + ": " + ec.message());
        add_documents(std::move(it), found, folder);
    }
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace quirelane::cli
