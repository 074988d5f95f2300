#include "document/package/part_names.h"

#include <vector>

namespace quirelane::document {

std::string fold_part_name(std::string_view name) {
    std::string folded(name);
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return folded;
}

std::string resolve_part_target(std::string_view source_part, std::string_view target) {
    std::vector<std::string> segments;
    if (target.empty() || target.front() != '/') {
        // Start from the folder of the source part.
        const auto slash = source_part.rfind('/');
        std::string_view folder =
            slash == std::string_view::npos ? std::string_view{} : source_part.substr(0, slash);
        std::size_t start = 0;
        while (start < folder.size()) {
            auto end = folder.find('/', start);
            if (end == std::string_view::npos) end = folder.size();
            if (end > start) segments.emplace_back(folder.substr(start, end - start));
            start = end + 1;
        }
    }
    std::size_t start = 0;
    while (start <= target.size()) {
        auto end = target.find('/', start);
        if (end == std::string_view::npos) end = target.size();
        const std::string_view seg = target.substr(start, end - start);
        if (seg == "..") {
            if (segments.empty()) return {};
            segments.pop_back();
        } else if (!seg.empty() && seg != ".") {
            segments.emplace_back(seg);
        }
        start = end + 1;
    }
    std::string joined;
    for (const auto& s : segments) {
        if (!joined.empty()) joined += '/';
        joined += s;
    }
    return joined;
}

std::string percent_decoded(std::string_view name) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '%' && i + 2 < name.size() && hex(name[i + 1]) >= 0 &&
            hex(name[i + 2]) >= 0) {
            out += static_cast<char>(hex(name[i + 1]) * 16 + hex(name[i + 2]));
            i += 2;
        } else {
            out += name[i];
        }
    }
    return out;
}

std::string relationships_part_of(std::string_view part) {
    const auto slash = part.rfind('/');
    if (slash == std::string_view::npos) {
        return "_rels/" + std::string(part) + ".rels";
    }
    return std::string(part.substr(0, slash)) + "/_rels/" + std::string(part.substr(slash + 1)) +
           ".rels";
}

}  // namespace quirelane::document
