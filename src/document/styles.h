#pragma once

#include <libxml/tree.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quirelane::document {

// One style of the styles part, in stored order.
struct style {
    std::string id;
    std::optional<std::string> name;  // display name; absent when the style has no w:name
    std::string type;                 // "paragraph", "character", "table", "numbering"
    bool is_default = false;
};

// The name a word processor's interface shows for a stored w:name: the built-in names that are
// stored in lower case ("heading 1", "caption", "header", "footer") are shown capitalised.
std::string display_style_name(std::string_view stored_name);

// Reads every w:style child of a styles part's root, in stored order.
std::vector<style> read_styles(xmlDoc* styles_part, const std::string& main_namespace);

// The display name a body paragraph reports for its own style reference (empty `style_id` when
// it has none): the paragraph style of that id, else the default paragraph style. Absent when
// neither exists or the style found has no name.
std::optional<std::string> paragraph_style_name(const std::vector<style>& styles,
                                                std::string_view style_id);

}  // namespace quirelane::document
