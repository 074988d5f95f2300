#include "document/wordml/paragraph_styles.h"

namespace quirelane::document {

std::optional<std::string_view> paragraph_style_reader::start(int depth,
                                                              std::string_view local_name,
                                                              std::string_view ns,
                                                              const sax_attributes& attributes) {
    if (depth == 0) {
        in_paragraph_ = local_name == "p" && ns == ns_;
        in_own_properties_ = false;
        first_found_ = false;
        listed_style_.clear();
        return std::nullopt;
    }
    // Names are compared before namespaces: most elements are told apart by their name alone.
    if (!in_paragraph_) return std::nullopt;
    if (depth == 1) in_own_properties_ = local_name == "pPr" && ns == ns_;
    if (local_name != "pStyle" || ns != ns_) return std::nullopt;
    const auto value = attributes.find("val", ns_);
    if (!value) return std::nullopt;
    if (depth == 2 && in_own_properties_) listed_style_.assign(*value);
    if (first_found_) return std::nullopt;
    first_found_ = true;
    return value;
}

}  // namespace quirelane::document
