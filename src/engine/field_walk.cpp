#include "engine/field_walk.h"

namespace quirelane::engine {
namespace {

constexpr std::string_view compatibility_namespace =
    "http://schemas.openxmlformats.org/markup-compatibility/2006";

}  // namespace

bool field_walk::may_matter(std::string_view local_name) {
    // Most elements are told apart by their name's length alone.
    switch (local_name.size()) {
        case 1:
            return local_name == "p" || local_name == "r";
        case 7:
            return local_name == "fldChar";
        case 9:
            return local_name == "instrText";
        case 11:
            return local_name == "txbxContent";
        case 12:
            return local_name == "delInstrText";
        case 16:
            return local_name == "AlternateContent";
        default:
            return false;
    }
}

field_step field_walk::start(std::string_view local_name, std::string_view ns,
                             std::optional<std::string_view> field_char_type) {
    const int depth = depth_++;
    if (outside_ >= 0 || !may_matter(local_name)) return {};
    if ((ns == ns_ && local_name == "txbxContent") ||
        (ns == compatibility_namespace && local_name == "AlternateContent")) {
        outside_ = depth;
        return {};
    }
    if (ns != ns_) return {};
    if (local_name == "p") {
        open_.push_back({depth, paragraphs_});
        return {field_piece::paragraph, paragraphs_++};
    }
    if (local_name == "r") return {field_piece::run};
    if (local_name == "instrText" || local_name == "delInstrText")
        return {field_piece::instruction};
    if (local_name != "fldChar" || !field_char_type) return {};
    if (*field_char_type == "begin") return {field_piece::begin};
    if (*field_char_type == "separate") return {field_piece::separate};
    if (*field_char_type == "end") return {field_piece::end};
    return {};
}

std::optional<std::size_t> field_walk::end() {
    const int depth = --depth_;
    if (depth == outside_) outside_ = -1;
    if (open_.empty() || open_.back().depth != depth) return std::nullopt;
    const std::size_t number = open_.back().number;
    open_.pop_back();
    return number;
}

}  // namespace quirelane::engine
