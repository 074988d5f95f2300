#include "document/wordml/section_bytes.h"

#include <algorithm>
#include <vector>

namespace quirelane::document {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A start tag's attributes, as they stand: each name and where its value's bytes are.
struct attribute {
    std::string_view name;
    std::size_t value_begin = 0;
    std::size_t value_end = 0;
};

// An element open where the scan stands.
struct open_element {
    std::string_view name;
    bool section = false;
    // A section's: its w:type found, and where a new one goes (after the last header, footer,
    // note properties before it; else first).
    bool has_type = false;
    std::size_t insert_at = 0;
};

}  // namespace

std::optional<std::string> sections_made_continuous(std::string_view element,
                                                    std::string_view prefix) {
    if (prefix.empty()) return std::nullopt;
    const std::string p(prefix);
    const std::string section_name = p + ":sectPr", type_name = p + ":type", val_name = p + ":val";
    const std::string leading[] = {p + ":headerReference", p + ":footerReference",
                                   p + ":footnotePr", p + ":endnotePr"};
    const std::string new_type = "<" + type_name + " " + val_name + "=\"continuous\"/>";

    // Edits by position in `element`: bytes [from, to) become `text`, in order.
    struct edit {
        std::size_t from, to;
        std::string text;
    };
    std::vector<edit> edits;
    std::vector<open_element> open;
    const auto skip_past = [&](std::size_t from, std::string_view end) {
        const auto at = element.find(end, from);
        return at == std::string_view::npos ? std::string_view::npos : at + end.size();
    };
    std::size_t pos = 0;
    while ((pos = element.find('<', pos)) != std::string_view::npos) {
        const std::string_view rest = element.substr(pos);
        if (rest.starts_with("<!--")) {
            pos = skip_past(pos, "-->");
        } else if (rest.starts_with("<![CDATA[")) {
            pos = skip_past(pos, "]]>");
        } else if (rest.starts_with("<?")) {
            pos = skip_past(pos, "?>");
        } else if (rest.starts_with("</")) {
            const auto end = element.find('>', pos);
            if (end == std::string_view::npos || open.empty()) return std::nullopt;
            const open_element closed = open.back();
            open.pop_back();
            if (closed.section && !closed.has_type)
                edits.push_back({closed.insert_at, closed.insert_at, new_type});
            if (!open.empty() && open.back().section && !open.back().has_type) {
                for (const auto& l : leading) {
                    if (closed.name == l) open.back().insert_at = end + 1;
                }
            }
            pos = end + 1;
        } else {
            // A start tag: its name, its attributes (values may hold '>'), its end.
            std::size_t i = pos + 1;
            while (i < element.size() && !is_space(element[i]) && element[i] != '/' &&
                   element[i] != '>') {
                ++i;
            }
            const std::string_view name = element.substr(pos + 1, i - pos - 1);
            std::vector<attribute> attributes;
            for (;;) {
                while (i < element.size() && is_space(element[i])) ++i;
                if (i >= element.size()) return std::nullopt;
                if (element[i] == '>' || element[i] == '/') break;
                const std::size_t name_begin = i;
                while (i < element.size() && element[i] != '=' && !is_space(element[i])) ++i;
                const std::string_view attribute_name = element.substr(name_begin, i - name_begin);
                while (i < element.size() && element[i] != '"' && element[i] != '\'') ++i;
                if (i >= element.size()) return std::nullopt;
                const char quote = element[i];
                const auto value_end = element.find(quote, i + 1);
                if (value_end == std::string_view::npos) return std::nullopt;
                if (attribute_name == "xmlns" || attribute_name.starts_with("xmlns:")) {
                    return std::nullopt;
                }
                attributes.push_back({attribute_name, i + 1, value_end});
                i = value_end + 1;
            }
            const bool empty = element[i] == '/';
            const std::size_t tag_end = element.find('>', i);
            if (tag_end == std::string_view::npos) return std::nullopt;
            open_element started{name, name == section_name, false, tag_end + 1};
            if (!open.empty() && open.back().section && !open.back().has_type) {
                if (name == type_name) {
                    open.back().has_type = true;
                    const attribute* val = nullptr;
                    for (const attribute& a : attributes) {
                        if (a.name == val_name) {
                            val = &a;
                        } else {
                            const auto colon = a.name.find(':');
                            const std::string_view local =
                                colon == std::string_view::npos ? a.name : a.name.substr(colon + 1);
                            if (local == "val") return std::nullopt;
                        }
                    }
                    if (val) {
                        edits.push_back({val->value_begin, val->value_end, "continuous"});
                    } else {
                        edits.push_back({i, i, " " + val_name + "=\"continuous\""});
                    }
                } else if (empty) {
                    for (const auto& l : leading) {
                        if (name == l) open.back().insert_at = tag_end + 1;
                    }
                }
            }
            if (empty) {
                if (started.section) {
                    // <w:sectPr .../> gains a child: its end tag is written out.
                    edits.push_back({i, tag_end + 1, ">" + new_type + "</" + section_name + ">"});
                }
            } else {
                open.push_back(started);
            }
            pos = tag_end + 1;
        }
        if (pos == std::string_view::npos) return std::nullopt;
    }
    if (!open.empty()) return std::nullopt;

    // A new w:type is placed when its section ends, after the edits inside it.
    std::stable_sort(edits.begin(), edits.end(),
                     [](const edit& a, const edit& b) { return a.from < b.from; });
    std::string out;
    out.reserve(element.size() + edits.size() * new_type.size());
    std::size_t at = 0;
    for (const edit& e : edits) {
        if (e.from < at) return std::nullopt;
        out += element.substr(at, e.from - at);
        out += e.text;
        at = e.to;
    }
    out += element.substr(at);
    return out;
}

}  // namespace quirelane::document
