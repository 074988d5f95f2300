#include "engine/field_closing.h"

#include "document/wordml/wordml_edit.h"
#include "document/xml/xml_names.h"

namespace quirelane::engine {
namespace {

// A run holds nothing but its properties.
bool only_properties(const xmlNode* run) {
    const std::string_view ns = document::as_view(run->ns->href);
    for (const xmlNode* c = run->children; c; c = c->next) {
        if (c->type == XML_ELEMENT_NODE && !document::is_element(c, ns, "rPr")) return false;
    }
    return true;
}

}  // namespace

field_closing::field_closing(const std::map<std::size_t, std::size_t>& ends,
                             std::string main_namespace)
    : ends_(ends), ns_(std::move(main_namespace)), walk_(ns_) {}

void field_closing::begin_part(std::size_t part) {
    for (tracked_field& f : fields_) f.earlier = true;
    const auto it = ends_.find(part);
    closing_paragraph_ = it == ends_.end() ? std::nullopt : std::optional<std::size_t>(it->second);
}

void field_closing::element_started(xmlNode* element) {
    const std::string_view name = document::as_view(element->name);
    const std::string_view ns = element->ns && field_walk::may_matter(name)
                                    ? document::as_view(element->ns->href)
                                    : std::string_view();
    std::optional<std::string> type;
    if (name == "fldChar" && ns == ns_) type = document::attribute(element, ns_, "fldCharType");
    tracked_element e{walk_.start(name, ns, type).piece};
    tracked_field* top = fields_.empty() ? nullptr : &fields_.back();
    switch (e.piece) {
        case field_piece::begin:
            e.field = fields_.size();
            fields_.push_back({});
            break;
        case field_piece::separate:
            if (!top) break;
            e.dropped = top->earlier;
            top->separated = true;
            break;
        case field_piece::end:
            if (!top) break;
            e.dropped = top->earlier;
            fields_.pop_back();
            break;
        case field_piece::instruction:
            e.dropped = top && top->earlier && !top->separated;
            break;
        default:
            break;
    }
    if (e.dropped) {
        for (auto it = elements_.rbegin(); it != elements_.rend(); ++it) {
            if (it->piece != field_piece::run) continue;
            it->lost_piece = true;
            break;
        }
    }
    elements_.push_back(e);
}

bool field_closing::element_ended(xmlNode* element, bool kept) {
    const std::optional<std::size_t> paragraph = walk_.end();
    if (elements_.empty()) return kept;
    const tracked_element e = elements_.back();
    elements_.pop_back();
    if (e.piece == field_piece::begin && !kept && e.field < fields_.size()) {
        fields_[e.field].begin_kept = false;
    }
    if (e.dropped) return false;
    if (!kept) return false;
    if (e.piece == field_piece::run && e.lost_piece && only_properties(element)) return false;
    if (paragraph && paragraph == closing_paragraph_) end_fields(element);
    return true;
}

// The fields this part began and has not ended end here, the innermost first; from now on, what
// is left of them is a tail.
void field_closing::end_fields(xmlNode* paragraph) {
    for (auto it = fields_.rbegin(); it != fields_.rend(); ++it) {
        if (!it->earlier && it->begin_kept) {
            xmlNode* run = document::new_element(paragraph, "r");
            xmlAddChild(paragraph, run);
            xmlNode* end = document::new_element(paragraph, "fldChar");
            xmlAddChild(run, end);
            document::set_attribute(end, "fldCharType", "end");
        }
        it->earlier = true;
    }
}

}  // namespace quirelane::engine
