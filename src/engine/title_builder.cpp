/*
 * Turns text into a name: its words joined by underscores, without repeats in another case, cut at
 * 40 code points. "The plan, the Plan B" gives "The_plan_B". add() decodes UTF-8 and passes each
 * code point to add_code_point(), which gathers a word until a separator comes; end_word() then
 * keeps or drops that word. name() finishes a copy, so it can be asked at any point and more text
 * added afterwards.
 */
#include "engine/title_builder.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>

namespace quirelane::engine {
namespace {

constexpr std::size_t max_name_code_points = 40;

// Combining marks are not word characters: "e" followed by U+0301 and "t" becomes "e_t".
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

// The full lower-case mapping of a word, as UTF-8.
std::string lower_case(const std::vector<UChar32>& word) {
    const bool ascii = std::all_of(word.begin(), word.end(), [](UChar32 c) { return c < 0x80; });
    std::string out;
    if (ascii) {
        out.reserve(word.size());
        for (UChar32 c : word) {
            out += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        }
        return out;
    }
    icu::UnicodeString u;
    for (UChar32 c : word) u.append(c);
    // The root locale keeps the comparison independent of the user's: "I" lowers to "i" even where
    // Turkish rules would give a dotless letter.
    u.toLower(icu::Locale::getRoot());
    u.toUTF8String(out);
    return out;
}

void append_utf8(std::string& out, UChar32 c) {
    char buf[U8_MAX_LENGTH];
    int32_t n = 0;
    UBool error = false;
    U8_APPEND(reinterpret_cast<uint8_t*>(buf), n, U8_MAX_LENGTH, c, error);
    if (!error) out.append(buf, static_cast<std::size_t>(n));
}

}  // namespace

void title_builder::add(std::string_view piece) {
    // Once the name has its 40 code points, nothing added can change it (nor has_text()).
    if (complete_) return;
    // Declared outside the block because `piece` may view it for the rest of the call.
    std::string joined;
    if (!partial_.empty()) {
        joined = partial_ + std::string(piece);
        partial_.clear();
        piece = joined;
    }
    const auto* s = reinterpret_cast<const uint8_t*>(piece.data());
    const auto length = static_cast<int32_t>(piece.size());
    for (int32_t i = 0; i < length;) {
        const int32_t start = i;
        UChar32 c;
        U8_NEXT(s, i, length, c);
        // U8_NEXT reports a cut character and a malformed one alike. It is cut only if decoding
        // ran to the end of the piece and the lead byte promises more bytes than are there: E2 82
        // leaves 2 bytes, and E2 asks for 2 after itself, so both wait.
        if (c < 0 && i == length && length - start < U8_MAX_LENGTH &&
            U8_COUNT_TRAIL_BYTES(s[start]) >= length - start) {
            // A character that the next piece completes.
            partial_.assign(piece.substr(static_cast<std::size_t>(start)));
            return;
        }
        // Malformed bytes become U+FFFD, a separator.
        add_code_point(c < 0 ? 0xFFFD : c);
        if (complete_) return;
    }
}

void title_builder::add_code_point(UChar32 c) {
    // Punctuation counts as text too, so has_text() can be true while name() is empty.
    if (!has_text_ && !u_isUWhiteSpace(c)) has_text_ = true;
    if (complete_) return;
    if (!is_word_character(c)) {
        end_word();
        return;
    }
    word_.push_back(c);
    // A word this long is kept whatever follows, and the name is complete with it.
    if (word_.size() > longest_repeat) end_word();
}

void title_builder::end_word() {
    if (word_.empty() || complete_) {
        word_.clear();
        return;
    }
    const bool repeated =
        word_.size() <= longest_repeat &&
        std::find(kept_lower_.begin(), kept_lower_.end(), lower_case(word_)) != kept_lower_.end();
    if (!repeated) {
        if (!joined_.empty()) joined_.push_back('_');
        joined_.insert(joined_.end(), word_.begin(), word_.end());
        // The size includes separators, and the last word goes in whole: 38 code points, a
        // separator and a word of 5 make 44, which name() cuts to 40.
        if (joined_.size() >= max_name_code_points) {
            complete_ = true;
        } else {
            kept_lower_.push_back(lower_case(word_));
        }
    }
    word_.clear();
}

std::string title_builder::name() const {
    title_builder finished = *this;
    finished.partial_.clear();
    // A character whose end has not come counts as malformed here, but only in the copy, so the
    // next piece can still complete it.
    if (!partial_.empty()) finished.add_code_point(0xFFFD);
    finished.end_word();
    std::vector<UChar32> cps = finished.joined_;
    if (cps.size() > max_name_code_points) cps.resize(max_name_code_points);
    std::string out;
    for (UChar32 c : cps) append_utf8(out, c);
    return out;
}

}  // namespace quirelane::engine
