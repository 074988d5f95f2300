#include "engine/output_naming.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <cstdio>
#include <set>
#include <vector>

namespace quirelane::engine {
namespace {

constexpr int max_name_code_points = 40;

bool is_word_character(UChar32 c) {
    if (c == '_') return true;
    switch (u_charType(c)) {
        case U_UPPERCASE_LETTER:
        case U_LOWERCASE_LETTER:
        case U_TITLECASE_LETTER:
        case U_MODIFIER_LETTER:
        case U_OTHER_LETTER:
        case U_DECIMAL_DIGIT_NUMBER:
        case U_LETTER_NUMBER:
        case U_OTHER_NUMBER:
            return true;
        default:
            return false;
    }
}

// Decodes UTF-8 to code points; malformed bytes become U+FFFD, a separator.
std::vector<UChar32> code_points(std::string_view text) {
    std::vector<UChar32> cps;
    cps.reserve(text.size());
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(s, i, length, c);
        cps.push_back(c < 0 ? 0xFFFD : c);
    }
    return cps;
}

void append_utf8(std::string& out, UChar32 c) {
    char buf[U8_MAX_LENGTH];
    int32_t n = 0;
    UBool error = false;
    U8_APPEND(reinterpret_cast<uint8_t*>(buf), n, U8_MAX_LENGTH, c, error);
    if (!error) out.append(buf, static_cast<std::size_t>(n));
}

std::string lower_case(const std::vector<UChar32>& word) {
    icu::UnicodeString u;
    for (UChar32 c : word) u.append(c);
    u.toLower(icu::Locale::getRoot());
    std::string out;
    u.toUTF8String(out);
    return out;
}

}  // namespace

std::string strip_white_space(std::string_view text) {
    const auto cps = code_points(text);
    std::size_t first = 0;
    std::size_t last = cps.size();
    while (first < last && u_isUWhiteSpace(cps[first])) ++first;
    while (last > first && u_isUWhiteSpace(cps[last - 1])) --last;
    if (first == 0 && last == cps.size()) return std::string(text);
    std::string out;
    for (std::size_t i = first; i < last; ++i) append_utf8(out, cps[i]);
    return out;
}

std::string clean_title(std::string_view title) {
    if (title.empty()) return {};
    const auto cps = code_points(title);

    std::set<std::string> seen_lower;
    std::vector<UChar32> joined;
    std::vector<UChar32> word;
    auto take_word = [&] {
        if (word.empty()) return;
        if (seen_lower.insert(lower_case(word)).second) {
            if (!joined.empty()) joined.push_back('_');
            joined.insert(joined.end(), word.begin(), word.end());
        }
        word.clear();
    };
    for (UChar32 c : cps) {
        if (is_word_character(c)) {
            word.push_back(c);
        } else {
            take_word();
        }
    }
    take_word();

    if (joined.size() > max_name_code_points) joined.resize(max_name_code_points);
    std::string out;
    for (UChar32 c : joined) append_utf8(out, c);
    return out;
}

std::string part_file_name(int counter, std::string_view safe_name) {
    char number[32];
    std::snprintf(number, sizeof number, "%02d", counter);
    return std::string(number) + "_" + std::string(safe_name) + ".docx";
}

std::string part_safe_name(std::string_view title_text, int counter) {
    std::string name = clean_title(title_text);
    if (name.empty()) name = "Section_" + std::to_string(counter);
    return name;
}

}  // namespace quirelane::engine
