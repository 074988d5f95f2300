/*
 * Splits field instructions into words, reads from them which bookmark, file or sequence a field
 * is about, and gathers the instructions of fields from a streamed part. The parsing functions
 * keep no state and share instruction_words, so they agree on quoting. field_reader keeps a stack
 * of open complex fields: text goes to the innermost one, and the first w:fldChar after its
 * beginning hands the instruction to the callback.
 */
#include "engine/standalone/fields.h"

#include <cctype>

#include "engine/standalone/attribute_values.h"

namespace quirelane::engine::standalone {
namespace {

std::string upper(std::string word) {
    for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return word;
}

}  // namespace

// A quote only turns splitting at white space off or on and is itself dropped, so HYPERLINK \l "my
// mark" gives the three words HYPERLINK, \l and my mark. An empty quoted text gives no word at
// all.
std::vector<std::string> instruction_words(std::string_view instruction) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    for (char c : instruction) {
        if (c == '"') {
            quoted = !quoted;
        } else if (std::isspace(static_cast<unsigned char>(c)) && !quoted) {
            if (!word.empty()) words.push_back(std::move(word));
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

std::optional<std::string> referenced_bookmark(std::string_view instruction) {
    const auto words = instruction_words(instruction);
    if (words.size() < 2) return std::nullopt;
    const std::string keyword = upper(words[0]);
    if (keyword != "REF" && keyword != "PAGEREF" && keyword != "NOTEREF") return std::nullopt;
    return words[1];
}

std::optional<std::string> linked_bookmark(std::string_view instruction) {
    const std::vector<std::string> words = instruction_words(instruction);
    if (words.empty() || upper(words[0]) != "HYPERLINK") return std::nullopt;
    std::optional<std::string> bookmark;
    // For HYPERLINK \l "a" \o "tip" the loop takes a at index 2, skips tip at index 4 and returns
    // a. Arguments must be stepped over here, or they would be taken for a file name and end the
    // search.
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word == "\\l" || word == "\\L") {
            if (i + 1 < words.size()) bookmark = words[++i];
        } else if (word == "\\o" || word == "\\O" || word == "\\t" || word == "\\T") {
            ++i;  // a switch with an argument
        } else if (!word.starts_with('\\')) {
            return std::nullopt;  // a file or address: a link out of the document
        }
    }
    return bookmark;
}

std::optional<std::string> instruction_to_file(std::string_view instruction,
                                               const std::string& file) {
    if (file.find_first_of("\"\\") != std::string::npos) return std::nullopt;
    // The instruction must begin with the keyword, as linked_bookmark has checked. With a leading
    // space, keyword is 1 and after is 10, so " HYPERLINK \l "a"" and p2.docx give " HYPERLINK
    // "p2.docx" \l "a"".
    const std::size_t keyword = instruction.find_first_not_of(" \t\r\n");
    const std::size_t after = keyword + std::string_view("HYPERLINK").size();
    return std::string(instruction.substr(0, after)) + " \"" + file + "\"" +
           std::string(instruction.substr(after));
}

std::optional<sequence_field> parse_sequence(std::string_view instruction) {
    const std::vector<std::string> words = instruction_words(instruction);
    if (words.size() < 2 || upper(words[0]) != "SEQ") return std::nullopt;
    sequence_field field;
    field.identifier = words[1];
    // SEQ Figure \r 5 \s 1 gives the identifier Figure, reset 5 and heading level 1. A switch's
    // argument is looked at again in the next round, where a number matches no switch.
    for (std::size_t i = 2; i < words.size(); ++i) {
        if ((words[i] == "\\r" || words[i] == "\\R") && i + 1 < words.size()) {
            field.reset = whole_number(words[i + 1]);
        } else if (words[i] == "\\c" || words[i] == "\\C") {
            field.repeat = true;
        } else if ((words[i] == "\\s" || words[i] == "\\S") && i + 1 < words.size()) {
            const auto level = whole_number(words[i + 1]);
            if (level && *level >= 1 && *level <= 9) field.heading_level = level;
        }
    }
    return field;
}

void field_reader::start(int depth, std::string_view local_name,
                         const document::sax_attributes& attributes, std::string_view ns,
                         const walk_step& step) {
    if (local_name == "fldSimple") {
        on_complete_(attributes.find("instr", ns).value_or(""), false, step);
    } else if (local_name == "fldChar") {
        const std::string_view type = attributes.find("fldCharType", ns).value_or("");
        if (type == "begin") {
            // The mark goes on the outer field, whose instruction holds another field and so is
            // not plain text.
            if (!open_.empty() && !open_.back().instruction_done) open_.back().nested = true;
            open_.push_back({step, {}, false, false});
        } else if (!open_.empty()) {
            open& f = open_.back();
            // The callback runs once per field, at the separator or, without one, at the end. The
            // field is popped only afterwards, because the instruction passed on lives in its
            // stack entry.
            if (!f.instruction_done) {
                f.instruction_done = true;
                on_complete_(f.instruction, f.nested, f.step);
            }
            if (type == "end") open_.pop_back();
        }
    } else if (local_name == "instrText") {
        instruction_depth_ = depth;
    }
}

void field_reader::end(int depth) {
    if (depth == instruction_depth_) instruction_depth_ = -1;
}

void field_reader::text(int depth, std::string_view text) {
    if (depth != instruction_depth_ || open_.empty()) return;
    open& f = open_.back();
    if (!f.instruction_done) f.instruction += text;
}

}  // namespace quirelane::engine::standalone
