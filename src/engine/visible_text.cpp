#include "engine/visible_text.h"

#include "document/xml/xml_names.h"

namespace quirelane::engine {
namespace {

constexpr std::string_view markup_compatibility_namespace =
    "http://schemas.openxmlformats.org/markup-compatibility/2006";

}  // namespace

std::string_view visible_text::start(int depth, std::string_view local_name, std::string_view ns,
                                     const document::sax_attributes& attributes) {
    if (depth == 0) {
        hidden_depth_ = -1;
        text_depth_ = -1;
        run_depth_ = -1;
        in_run_properties_ = false;
        run_hidden_ = false;
        return {};
    }
    if (hidden_depth_ >= 0) return {};
    if (ns == markup_compatibility_namespace) {
        if (local_name == "Fallback") hidden_depth_ = depth;
        return {};
    }
    if (ns != ns_) return {};
    if (local_name == "del" || local_name == "moveFrom") {
        hidden_depth_ = depth;
    } else if (local_name == "r") {
        run_depth_ = depth;
        run_hidden_ = false;
    } else if (depth == run_depth_ + 1 && local_name == "rPr") {
        in_run_properties_ = true;
    } else if (in_run_properties_ && depth == run_depth_ + 2 && local_name == "vanish") {
        run_hidden_ = document::is_on(attributes.find("val", ns_));
    } else if (run_hidden_) {
        return {};
    } else if (local_name == "t") {
        if (depth == run_depth_ + 1) text_depth_ = depth;
    } else if (depth == run_depth_ + 1 && (local_name == "tab" || local_name == "br" ||
                                           local_name == "cr" || local_name == "ptab")) {
        return " ";
    }
    return {};
}

std::string_view visible_text::end(int depth, std::string_view local_name, std::string_view ns) {
    if (depth == hidden_depth_) {
        hidden_depth_ = -1;
        return {};
    }
    if (depth == text_depth_) text_depth_ = -1;
    if (in_run_properties_ && depth == run_depth_ + 1) in_run_properties_ = false;
    if (depth == run_depth_) {
        run_depth_ = -1;
        run_hidden_ = false;
    }
    if (depth > 0 && hidden_depth_ < 0 && local_name == "p" && ns == ns_) return " ";
    return {};
}

}  // namespace quirelane::engine
