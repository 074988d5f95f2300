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

outline_styles::outline_styles(const std::vector<style>& styles) : levels_(heading_levels(styles)) {
    for (const style& s : styles) {
        if (s.type == "paragraph") paragraph_styles_.insert(s.id);
    }
}

std::optional<int> outline_styles::level(std::string_view style_id) const {
    if (!style_id.empty() && !paragraph_styles_.contains(style_id)) style_id = {};
    const auto found = levels_.find(style_id);
    if (found == levels_.end()) return std::nullopt;
    return found->second;
}

void break_reader::start(int depth, std::string_view local_name, std::string_view ns,
                         const sax_attributes& attributes) {
    if (depth == 0) {
        begin_element(local_name == "p" && ns == ns_);
        return;
    }
    if (laid_out_ && ns == ns_ && text_box_depth_ < 0) {
        if (local_name == "txbxContent") {
            text_box_depth_ = depth;
        } else if (local_name == "lastRenderedPageBreak") {
            breaks_.laid_out_page_start = true;
        }
    }
    if (!reads_paragraph(depth)) return;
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
        if (depth == 2) read_property(local_name, attributes);
        return;
    }
    if (run_depth_ < 0) {
        if (local_name == "r") run_depth_ = depth;
        return;
    }
    if (depth == run_depth_ + 1 && !is_run_formatting(local_name)) {
        read_run_child(local_name, attributes);
    }
}

void break_reader::begin_element(bool paragraph) {
    breaks_ = {};
    breaks_.paragraph = paragraph;
    in_properties_ = false;
    run_depth_ = -1;
    direct_set_ = false;
    style_id_.clear();
    content_seen_ = false;
    first_content_breaks_ = false;
    page_breaks_ = 0;
    other_content_ = false;
    in_text_ = false;
    text_box_depth_ = -1;
    own_outline_.reset();
    own_outline_set_ = false;
}

void break_reader::read_property(std::string_view local_name, const sax_attributes& attributes) {
    if (local_name == "sectPr") {
        breaks_.section_break = true;
    } else if (local_name == "pageBreakBefore") {
        direct_set_ = true;
        direct_breaks_ = is_on(attributes.find("val", ns_));
    } else if (local_name == "pStyle") {
        if (const auto value = attributes.find("val", ns_)) style_id_ = *value;
    } else if (local_name == "outlineLvl" && outlines_) {
        // 0 to 8 are the levels 1 to 9; 9 is body text, and so is any other value.
        own_outline_set_ = true;
        own_outline_.reset();
        const auto value = attributes.find("val", ns_);
        if (value && value->size() == 1 && (*value)[0] >= '0' && (*value)[0] <= '8') {
            own_outline_ = (*value)[0] - '0' + 1;
        }
    }
}

void break_reader::read_run_child(std::string_view local_name, const sax_attributes& attributes) {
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
    if (outlines_)
        breaks_.outline_level = own_outline_set_ ? own_outline_ : outlines_->level(style_id_);
}

bool break_cuts::begins_part(std::size_t index, bool body_section_properties) {
    if (!pending_ || body_section_properties) return false;
    pending_ = false;
    last_begin_ = index;
    return true;
}

bool break_cuts::ends(std::size_t index, const element_breaks& breaks) {
    switch (kind_) {
        case break_kind::section:
            if (!breaks.section_break) return false;
            ++breaks_;
            pending_ = true;
            return false;
        case break_kind::outline_level:
            if (!breaks.outline_level || *breaks.outline_level > level_) return false;
            ++breaks_;
            break;
        case break_kind::laid_out_page:
            // The word processor's record is what is counted: without one, the document was
            // never laid out.
            if (!breaks.laid_out_page_start) return ends_at_page(index, breaks);
            ++breaks_;
            break;
        case break_kind::page:
            if (breaks.only_page_break || breaks.page_break_before) ++breaks_;
            return ends_at_page(index, breaks);
    }
    if (index == 0 || index == last_begin_) return false;
    last_begin_ = index;
    return true;
}

bool break_cuts::ends_at_page(std::size_t index, const element_breaks& breaks) {
    if (breaks.only_page_break) {
        if (index > last_begin_) pending_ = true;
        return false;
    }
    if (!breaks.page_break_before) return false;
    if (index == 0 || index == last_begin_) return false;
    last_begin_ = index;
    return true;
}

}  // namespace quirelane::document
