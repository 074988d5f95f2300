#include "cli/names_file.h"

#include <exception>
#include <fstream>
#include <iterator>

#include "document/utf8_path.h"

namespace quirelane::cli {
namespace {

bool is_csv(const std::string& path) {
    if (path.size() < 4) return false;
    std::string end = path.substr(path.size() - 4);
    for (char& c : end) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return end == ".csv";
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\n') {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (i < text.size() || !line.empty()) lines.push_back(line);
            line.clear();
        } else {
            line += text[i];
        }
    }
    return lines;
}

// The first field of each record of a CSV text, its header row included.
std::vector<std::string> first_fields_of(const std::string& text) {
    std::vector<std::string> fields;
    std::string field;
    bool quoted = false;
    bool in_first = true;
    std::size_t i = 0;
    const auto end_record = [&] {
        if (!field.empty() && field.back() == '\r') field.pop_back();
        fields.push_back(field);
        field.clear();
        in_first = true;
    };
    while (i < text.size()) {
        const char c = text[i++];
        if (quoted) {
            if (c != '"') {
                if (in_first) field += c;
            } else if (i < text.size() && text[i] == '"') {
                if (in_first) field += '"';
                ++i;
            } else {
                quoted = false;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == '\n') {
            end_record();
        } else if (c == ',' || c == ';') {
            in_first = false;
        } else if (in_first) {
            field += c;
        }
    }
    if (!field.empty() || !in_first) end_record();
    return fields;
}

}  // namespace

std::vector<std::string> names_in(const std::string& path, std::string text) {
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    std::vector<std::string> names;
    if (is_csv(path)) {
        names = first_fields_of(text);
        if (!names.empty()) names.erase(names.begin());
    } else {
        names = lines_of(text);
    }
    while (!names.empty() && names.back().empty()) names.pop_back();
    return names;
}

std::optional<std::vector<std::string>> read_names_file(const std::string& path, std::string& why) {
    std::string text;
    bool read = false;
    try {
        // A folder opens as a file on some systems, and fails only when it is read.
        std::ifstream file(document::path_from_utf8(path), std::ios::binary);
        if (file) {
            text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
            read = !file.bad();
        }
    } catch (const std::exception&) {
        read = false;
    }
    if (!read) {
        why = "cannot read the names file " + path;
        return std::nullopt;
    }
    return names_in(path, std::move(text));
}

}  // namespace quirelane::cli
