#include "document/wordml/body_breaks.h"

#include "document/xml/xml_names.h"

namespace quirelane::document {

page_break_styles::page_break_styles(const std::vector<style>& styles)
    : first_(styles.data()), by_id_(styles), breaking_(styles.size(), false) {
    // The nearest style of each chain that says.
    const std::vector<const style*> says = nearest_based_on_each(
        styles, [](const style& t) { return t.page_break_before.has_value(); });
    for (std::size_t i = 0; i < styles.size(); ++i) {
        breaking_[i] = styles[i].type == "paragraph" && says[i] && *says[i]->page_break_before;
    }
    if (const style* d = by_id_.default_paragraph()) {
        default_breaks_ = breaks_by_id(d->id).value_or(false);
    }
}

std::optional<bool> page_break_styles::breaks_by_id(std::string_view style_id) const {
    std::optional<bool> found;
    for (const style* s : by_id_.all_of(style_id)) {
        if (s->type != "paragraph") continue;
        found = found.value_or(false) || breaking_[static_cast<std::size_t>(s - first_)];
    }
    return found;
}

bool page_break_styles::breaks(std::string_view style_id) const {
    if (style_id.empty()) return default_breaks_;
    return breaks_by_id(style_id).value_or(default_breaks_);
}

void break_reader::start(int depth, std::string_view local_name, std::string_view ns,
                         const sax_attributes& attributes) {
    if (depth == 0) {
        breaks_ = {};
        breaks_.paragraph = local_name == "p" && ns == ns_;
        in_properties_ = false;
        run_depth_ = -1;
        direct_set_ = false;
        style_id_.clear();
        content_seen_ = false;
        first_content_breaks_ = false;
        page_breaks_ = 0;
        other_content_ = false;
        in_text_ = false;
        return;
    }
    if (!wants(depth)) return;
    if (ns != ns_) {
        // Content of another vocabulary inside a run (a drawing, say) is content all the same.
        if (run_depth_ >= 0) {
            content_seen_ = true;
            other_content_ = true;
        }
        return;
    }
    if (depth == 1 && local_name == "pPr") {
        in_properties_ = true;
        return;
    }
    if (in_properties_) {
        if (depth != 2) return;
        if (local_name == "sectPr") {
            breaks_.section_break = true;
        } else if (local_name == "pageBreakBefore") {
            direct_set_ = true;
            direct_breaks_ = is_on(attributes.find("val", ns_));
        } else if (local_name == "pStyle") {
            if (const auto value = attributes.find("val", ns_)) style_id_ = *value;
        }
        return;
    }
    if (run_depth_ < 0) {
        if (local_name == "r") run_depth_ = depth;
        return;
    }
    if (depth != run_depth_ + 1 || is_run_formatting(local_name)) return;
    // Text is content once it has a character; an empty w:t is none.
    if (local_name == "t") {
        in_text_ = true;
        return;
    }
    const bool page_break = local_name == "br" && attributes.find("type", ns_) == "page";
    if (!content_seen_) {
        content_seen_ = true;
        first_content_breaks_ = page_break;
    }
    if (page_break) {
        ++page_breaks_;
    } else {
        other_content_ = true;
    }
}

void break_reader::text(int depth, std::string_view text) {
    if (!in_text_ || text.empty() || depth != run_depth_ + 1) return;
    content_seen_ = true;
    other_content_ = true;
}

void break_reader::element_ended() {
    if (!breaks_.paragraph) return;
    const bool style_breaks = direct_set_ ? direct_breaks_ : styles_.breaks(style_id_);
    breaks_.page_break_before = style_breaks || first_content_breaks_;
    breaks_.only_page_break = page_breaks_ > 0 && !other_content_;
}

bool break_cuts::begins_part(std::size_t index, bool body_section_properties) {
    if (!pending_ || body_section_properties) return false;
    pending_ = false;
    last_begin_ = index;
    return true;
}

bool break_cuts::ends(std::size_t index, const element_breaks& breaks) {
    if (kind_ == break_kind::section) {
        if (!breaks.section_break) return false;
        ++breaks_;
        pending_ = true;
        return false;
    }
    if (breaks.only_page_break) {
        ++breaks_;
        if (index > last_begin_) pending_ = true;
        return false;
    }
    if (!breaks.page_break_before) return false;
    ++breaks_;
    if (index == 0 || index == last_begin_) return false;
    last_begin_ = index;
    return true;
}

}  // namespace quirelane::document
