#include "engine/earlier_parts.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "document/wordml/file_extension.h"

namespace quirelane::engine {
namespace {

bool ends_with_ignoring_case(const std::string& name, std::string_view end) {
    if (name.size() < end.size()) return false;
    return std::equal(end.begin(), end.end(), name.end() - static_cast<std::ptrdiff_t>(end.size()),
                      [](char a, char b) {
                          return std::tolower(static_cast<unsigned char>(a)) ==
                                 std::tolower(static_cast<unsigned char>(b));
                      });
}

std::string count_of(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

bool looks_like_part_name(const std::string& name) {
    std::size_t digits = 0;
    while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9') ++digits;
    if (digits < 2 || digits >= name.size() || name[digits] != '_') return false;
    for (const std::string_view extension : document::wordml_extensions) {
        // At least one character of name between the "_" and the extension.
        if (name.size() > digits + 1 + extension.size() &&
            ends_with_ignoring_case(name, extension)) {
            return true;
        }
    }
    return false;
}

std::vector<std::string> part_files_in(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        std::error_code type_ec;
        if (!it->is_regular_file(type_ec)) continue;
        std::string name = it->path().filename().string();
        if (looks_like_part_name(name)) names.push_back(std::move(name));
    }
    std::ranges::sort(names);
    return names;
}

std::size_t parts_written_since(const std::filesystem::path& folder,
                                std::filesystem::file_time_type since) {
    std::size_t written = 0;
    for (const std::string& name : part_files_in(folder)) {
        std::error_code ec;
        const auto time = std::filesystem::last_write_time(folder / name, ec);
        if (!ec && time >= since) ++written;
    }
    return written;
}

earlier_parts sort_earlier_parts(const std::vector<std::string>& present,
                                 const std::vector<std::string>& written) {
    std::vector<std::string> sorted_written = written;
    std::ranges::sort(sorted_written);
    earlier_parts parts;
    for (const std::string& name : present) {
        if (std::ranges::binary_search(sorted_written, name)) {
            parts.replaced.push_back(name);
        } else {
            parts.left_over.push_back(name);
        }
    }
    std::ranges::sort(parts.replaced);
    std::ranges::sort(parts.left_over);
    return parts;
}

std::string earlier_parts_text(const earlier_parts& parts, const std::string& folder) {
    std::string text = folder + " already holds ";
    if (!parts.replaced.empty()) {
        text += count_of(parts.replaced.size(), "file", "files") + " this run replaces";
        if (!parts.left_over.empty()) text += " and ";
    }
    if (!parts.left_over.empty()) {
        text += count_of(parts.left_over.size(), "part", "parts") +
                " of an earlier split it does not write";
    }
    return text;
}

std::size_t trash_left_over_parts(const earlier_parts& parts, const std::filesystem::path& folder,
                                  trash& bin) {
    std::size_t moved = 0;
    for (const std::string& name : parts.left_over) {
        bin.move_to_trash(folder / name);
        ++moved;
    }
    return moved;
}

}  // namespace quirelane::engine
