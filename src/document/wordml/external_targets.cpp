#include "document/wordml/external_targets.h"

#include <vector>

#include "document/utf8_path.h"

namespace quirelane::document {
namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A URI's scheme: a letter, then letters, digits, '+', '-' or '.', then ':' before any '/',
// '?' or '#'.
bool has_scheme(std::string_view target) {
    if (target.empty() || !is_alpha(target.front())) return false;
    for (char c : target.substr(1)) {
        if (c == ':') return true;
        if (!is_alpha(c) && !is_digit(c) && c != '+' && c != '-' && c != '.') return false;
    }
    return false;
}

// A folder's name as a URI path segment: unreserved characters and the sub-delimiters as they
// are, every other byte (a space, '%', ':', UTF-8 beyond ASCII) %-escaped.
std::string escaped_segment(std::string_view name) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        const bool kept = is_alpha(c) || is_digit(c) ||
                          std::string_view("-._~!$&'()*+,;=@").find(c) != std::string_view::npos;
        if (kept) {
            out += c;
        } else {
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 0xF];
        }
    }
    return out;
}

std::vector<std::string_view> segments_of(std::string_view path) {
    std::vector<std::string_view> segments;
    std::size_t start = 0;
    while (start < path.size()) {
        auto end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        segments.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return segments;
}

}  // namespace

bool resolves_from_document_folder(std::string_view target) {
    if (target.empty() || has_scheme(target)) return false;
    const char first = target.front();
    return first != '/' && first != '\\' && first != '#' && first != '?';
}

std::string folder_reference(const std::filesystem::path& from, const std::filesystem::path& to) {
    const auto folder = [](const std::filesystem::path& p) {
        std::filesystem::path normal = p.lexically_normal();
        // "/out/book/" names the folder "/out/book".
        if (!normal.has_filename() && normal.has_relative_path()) normal = normal.parent_path();
        return normal;
    };
    const std::filesystem::path relative = folder(to).lexically_relative(folder(from));
    if (relative.empty() || relative == ".") return {};
    std::string reference;
    for (const auto& name : relative) {
        const std::string text = utf8_of(name);
        if (text.empty() || text == ".") continue;
        reference += escaped_segment(text) + "/";
    }
    return reference;
}

std::string relocated_target(std::string_view target, std::string_view base) {
    std::string path(target.substr(0, target.find_first_of("?#")));
    const std::string_view rest = target.substr(path.size());
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    std::vector<std::string_view> folders = segments_of(base);
    std::vector<std::string_view> names = segments_of(path);
    std::size_t first = 0;
    for (; first < names.size(); ++first) {
        const std::string_view name = names[first];
        if (name == "." || (name.empty() && first + 1 < names.size())) continue;
        if (name != "..") break;
        if (!folders.empty() && folders.back() != "..") {
            folders.pop_back();
        } else {
            folders.push_back("..");
        }
    }
    std::string out;
    for (std::string_view f : folders) {
        out += f;
        out += '/';
    }
    for (std::size_t i = first; i < names.size(); ++i) {
        if (i > first) out += '/';
        out += names[i];
    }
    if (path.ends_with('/') && !out.ends_with('/')) out += '/';
    out += rest;
    return out;
}

}  // namespace quirelane::document
