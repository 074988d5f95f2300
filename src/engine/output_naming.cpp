#include "engine/output_naming.h"

#include <cstdio>

#include "engine/title_builder.h"

namespace quirelane::engine {

std::string clean_title(std::string_view title) {
    title_builder builder;
    builder.add(title);
    return builder.name();
}

std::string part_file_name(int counter, std::string_view safe_name, std::string_view extension) {
    char number[32];
    std::snprintf(number, sizeof number, "%02d", counter);
    return std::string(number) + "_" + std::string(safe_name) + std::string(extension);
}

std::string part_safe_name(std::string_view title_text, int counter) {
    title_builder builder;
    builder.add(title_text);
    return part_safe_name(builder, counter);
}

std::string part_safe_name(const title_builder& title, int counter) {
    std::string name = title.name();
    if (name.empty()) name = "Section_" + std::to_string(counter);
    return name;
}

}  // namespace quirelane::engine
