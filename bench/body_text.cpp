#include "body_text.h"

#include <array>
#include <cstdio>
#include <string_view>

namespace quirelane::bench {
namespace {

// The words go into the XML unescaped, so they must not contain markup characters. With 32
// entries, the remainder of a 64-bit number favours no word.
constexpr std::array<std::string_view, 32> words = {
    "the", "sales", "rose", "and", "our",  "costs", "fell", "in",  "most", "areas", "as",
    "new", "goods", "met",  "a",   "need", "we",    "saw",  "by",  "May",  "so",    "all",
    "of",  "it",    "is",   "on",  "time", "for",   "now",  "one", "year", "up"};

// A paragraph with a paragraph id, as a word processor writes it.
void append_paragraph_open(std::string& out, std::uint64_t id) {
    char buffer[64];
    // The mask keeps the id below 0x80000000 and within eight hex digits: 0xABCDEF01 becomes
    // 2BCDEF01.
    std::snprintf(buffer, sizeof buffer, "<w:p w14:paraId=\"%08llX\">",
                  static_cast<unsigned long long>(id & 0x7FFFFFFF));
    out += buffer;
}

}  // namespace

// The state keeps the value from before the multiplication, which wraps at 64 bits. A zero state
// would stay zero and pick the first word forever.
std::uint64_t body_text::next() {
    // xorshift64*: small, fast and the same everywhere.
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return state_ * 0x2545F4914F6CDD1DULL;
}

// Puts spaces between words only, so callers add any space that joins two runs.
void body_text::append_words(std::string& out, int count) {
    for (int i = 0; i < count; ++i) {
        if (i > 0) out += ' ';
        out += words[next() % words.size()];
    }
}

std::string body_text::heading(int number) {
    std::string out;
    append_paragraph_open(out, next());
    out += "<w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr><w:r><w:t>Chapter ";
    out += std::to_string(number);
    out += ' ';
    append_words(out, 3);
    out += "</w:t></w:r></w:p>";
    return out;
}

std::string body_text::section_end(int number) {
    std::string out;
    append_paragraph_open(out, next());
    out +=
        "<w:pPr><w:sectPr><w:type w:val=\"nextPage\"/><w:pgSz w:w=\"12240\" w:h=\"15840\"/>"
        "<w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\" "
        "w:header=\"720\" w:footer=\"720\" w:gutter=\"0\"/><w:cols w:space=\"720\"/>"
        "<w:docGrid w:linePitch=\"360\"/></w:sectPr></w:pPr><w:r><w:t>Letter ";
    out += std::to_string(number);
    out += ' ';
    append_words(out, 3);
    out += "</w:t></w:r></w:p>";
    return out;
}

std::string body_text::long_heading(int runs, int words_per_run) {
    std::string out;
    append_paragraph_open(out, next());
    out += "<w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr>";
    for (int r = 0; r < runs; ++r) {
        // Without the preserve attribute the leading space could be dropped, and the last word of
        // one run would join the first of the next.
        out += r > 0 ? "<w:r><w:t xml:space=\"preserve\"> " : "<w:r><w:t>";
        append_words(out, words_per_run);
        out += "</w:t></w:r>";
    }
    out += "</w:p>";
    return out;
}

std::string body_text::paragraph() {
    std::string out = "<w:p>";
    static constexpr std::array<std::string_view, 4> run_properties = {"", "<w:rPr><w:b/></w:rPr>",
                                                                       "", "<w:rPr><w:i/></w:rPr>"};
    // Goes with run_properties index by index: 15 plain, 4 bold, 15 plain and 4 italic words make
    // 38.
    static constexpr std::array<int, 4> run_words = {15, 4, 15, 4};
    for (std::size_t r = 0; r < run_properties.size(); ++r) {
        out += "<w:r>";
        out += run_properties[r];
        // Every run after the first starts with a space, which must be kept.
        out += r > 0 ? "<w:t xml:space=\"preserve\"> " : "<w:t>";
        append_words(out, run_words[r]);
        out += "</w:t></w:r>";
    }
    out += "</w:p>";
    return out;
}

std::string body_text::table() {
    std::string out =
        "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr>"
        "<w:tblGrid><w:gridCol w:w=\"3120\"/><w:gridCol w:w=\"3120\"/><w:gridCol w:w=\"3120\"/>"
        "</w:tblGrid>";
    for (int row = 0; row < 2; ++row) {
        out += "<w:tr>";
        // The cell count must match the three grid columns declared above.
        for (int cell = 0; cell < 3; ++cell) {
            out += "<w:tc><w:p>";
            out += "<w:r><w:t>";
            append_words(out, 2);
            out += "</w:t></w:r></w:p></w:tc>";
        }
        out += "</w:tr>";
    }
    out += "</w:tbl>";
    return out;
}

}  // namespace quirelane::bench
