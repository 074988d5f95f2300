#include "document/wordml/styles.h"

#include <algorithm>
#include <array>

#include "document/xml/xml_names.h"

namespace quirelane::document {

std::string display_style_name(std::string_view stored_name) {
    static constexpr std::array<std::string_view, 12> lower_case_built_ins = {
        "caption",   "footer",    "header",    "heading 1", "heading 2", "heading 3",
        "heading 4", "heading 5", "heading 6", "heading 7", "heading 8", "heading 9"};
    for (std::string_view built_in : lower_case_built_ins) {
        // The whole name must match: "heading 1" becomes "Heading 1", while "heading 10" is
        // returned as stored.
        if (stored_name == built_in) {
            std::string shown(stored_name);
            shown[0] = static_cast<char>(shown[0] - 'a' + 'A');
            return shown;
        }
    }
    return std::string(stored_name);
}

std::string style_id_for_display_name(const std::vector<style>& styles,
                                      std::string_view display_name) {
    for (const auto& s : styles) {
        // Stored names went through display_style_name in read_styles, so they compare directly
        // with the shown name. Styles without a name are passed over.
        if (s.name && *s.name == display_name) return s.id;
    }
    // With no match, "Heading 1" gives "Heading1". The result may be an id that no style in the
    // vector has.
    std::string id;
    for (char c : display_name) {
        if (c != ' ') id += c;
    }
    return id;
}

namespace {

// Orders styles by id, and an id among them, for the searches of a style_index.
struct id_order {
    bool operator()(const style* s, std::string_view id) const { return s->id < id; }
    bool operator()(std::string_view id, const style* s) const { return id < s->id; }
};

// A style's own w:pageBreakBefore, and its w:numPr: the list and level its paragraphs are
// numbered in.
void read_paragraph_properties(xmlNode* properties, const std::string& ns, style& s) {
    for (xmlNode* c = properties->children; c; c = c->next) {
        if (is_element(c, ns, "pageBreakBefore")) {
            const auto value = attribute(c, ns, "val");
            s.page_break_before = is_on(value);
        }
        if (is_element(c, ns, "outlineLvl")) {
            const auto level = attribute(c, ns, "val");
            if (level && level->size() == 1 && (*level)[0] >= '0' && (*level)[0] <= '9') {
                s.outline_level = (*level)[0] - '0';
            }
        }
        if (!is_element(c, ns, "numPr")) continue;
        for (xmlNode* n = c->children; n; n = n->next) {
            if (is_element(n, ns, "numId")) {
                s.num_id = attribute(n, ns, "val");
            } else if (is_element(n, ns, "ilvl")) {
                const auto level = attribute(n, ns, "val");
                if (level && level->size() == 1 && (*level)[0] >= '0' && (*level)[0] <= '8') {
                    s.num_level = (*level)[0] - '0';
                }
            }
        }
    }
}

}  // namespace

std::vector<style> read_styles(xmlDoc* styles_part, const std::string& main_namespace) {
    std::vector<style> styles;
    xmlNode* root = xmlDocGetRootElement(styles_part);
    if (!root) return styles;
    for (xmlNode* n = root->children; n; n = n->next) {
        if (!is_element(n, main_namespace, "style")) continue;
        style s;
        s.id = attribute(n, main_namespace, "styleId").value_or("");
        s.type = attribute(n, main_namespace, "type").value_or("paragraph");
        const auto def = attribute(n, main_namespace, "default");
        s.is_default = def && on_off_value(*def);
        bool named = false;
        for (xmlNode* c = n->children; c; c = c->next) {
            if (!named && is_element(c, main_namespace, "name")) {
                named = true;
                if (auto val = attribute(c, main_namespace, "val")) {
                    s.name = display_style_name(*val);
                }
            } else if (is_element(c, main_namespace, "basedOn")) {
                s.based_on = attribute(c, main_namespace, "val").value_or("");
            } else if (is_element(c, main_namespace, "pPr")) {
                read_paragraph_properties(c, main_namespace, s);
            }
        }
        styles.push_back(std::move(s));
    }
    return styles;
}

const style* default_paragraph_style(const std::vector<style>& styles) {
    // Where several paragraph styles are marked default, the last one counts (ECMA-376 Part 1,
    // 17.7.4.17), as word processors read it.
    const style* found = nullptr;
    for (const auto& s : styles) {
        if (s.type == "paragraph" && s.is_default) found = &s;
    }
    return found;
}

style_index::style_index(const std::vector<style>& styles)
    : default_paragraph_(default_paragraph_style(styles)) {
    by_id_.reserve(styles.size());
    for (const style& s : styles) by_id_.push_back(&s);
    std::stable_sort(by_id_.begin(), by_id_.end(),
                     [](const style* a, const style* b) { return a->id < b->id; });
}

std::span<const style* const> style_index::all_of(std::string_view id) const {
    const auto [first, last] = std::equal_range(by_id_.begin(), by_id_.end(), id, id_order{});
    return {first, last};
}

const style* style_index::find(std::string_view id) const {
    const auto of_id = all_of(id);
    return of_id.empty() ? nullptr : of_id.front();
}

std::optional<std::string> paragraph_style_name(const style_index& styles,
                                                std::string_view style_id) {
    const style* found = nullptr;
    if (!style_id.empty()) {
        found = styles.find(style_id);
        if (found && found->type != "paragraph") found = nullptr;
    }
    if (!found) found = styles.default_paragraph();
    if (!found) return std::nullopt;
    return found->name;
}

std::vector<std::size_t> based_on_places(const std::vector<style>& styles) {
    const style_index by_id(styles);
    std::vector<std::size_t> places(styles.size(), styles.size());
    for (std::size_t i = 0; i < styles.size(); ++i) {
        if (styles[i].based_on.empty()) continue;
        if (const style* found = by_id.find(styles[i].based_on)) {
            places[i] = static_cast<std::size_t>(found - styles.data());
        }
    }
    return places;
}

std::map<std::string, int, std::less<>> heading_levels(const std::vector<style>& styles) {
    const std::vector<const style*> outlined_by =
        nearest_based_on_each(styles, [](const style& t) { return t.outline_level.has_value(); });
    std::map<std::string, int, std::less<>> levels;
    for (std::size_t i = 0; i < styles.size(); ++i) {
        const style& s = styles[i];
        if (s.type != "paragraph") continue;
        std::optional<int> level;
        if (const style* outlined = outlined_by[i]) {
            if (*outlined->outline_level < 9) level = *outlined->outline_level + 1;
        } else if (s.name && s.name->size() == 9 && s.name->starts_with("Heading ") &&
                   (*s.name)[8] >= '1' && (*s.name)[8] <= '9') {
            level = (*s.name)[8] - '0';
        }
        if (level) levels.try_emplace(s.id, *level);
    }
    if (const style* d = default_paragraph_style(styles)) {
        if (const auto found = levels.find(d->id); found != levels.end()) {
            levels.try_emplace("", found->second);
        }
    }
    return levels;
}

}  // namespace quirelane::document
