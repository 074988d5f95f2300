#include "engine/read_failure_text.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "document/utf8_path.h"

namespace quirelane::engine {
namespace {

// A cause that a failure to read the source points to: words its description holds, in order,
// and what the user can do about it.
struct likely_cause {
    std::vector<std::string> words;
    std::string advice;
};

const std::vector<likely_cause>& likely_causes() {
    // The first match wins, so a specific entry must stand before a general one: "not a .docx
    // package" placed first would hide the advice for an empty file. The phrases must match the
    // wording of the descriptions exactly, case included. The strerror texts are fetched once, at
    // the first call, and kept.
    static const std::vector<likely_cause> causes = {
        {{"not a .docx package: not a zip archive"},
         "it may be an older .doc file or damaged: open it in a word processor and save it as "
         ".docx"},
        {{"not a .docx package: the file is empty"},
         "it may not have been saved completely: save it again from the program that made it"},
        {{"password-protected or legacy Word document"},
         "it may be an older .doc file or have a password: open it in a word processor, remove "
         "any password and save it as .docx"},
        {{"password-protected document"},
         "open it in a word processor, remove the password and save it again"},
        {{"damaged package"},
         "it may be damaged or only partly copied: open it in a word processor, which may repair "
         "it, and save it again"},
        {{"not a .docx package"},
         "it may be damaged: open it in a word processor, which may repair it, and save it again"},
        {{"unsupported compression"},
         "open it in a word processor and save it again, which stores it the usual way"},
        {{"not a WordprocessingML document"},
         "it may be another kind of file renamed to .docx, such as a spreadsheet or a "
         "presentation: open it in the program that made it and save it as a Word document"},
        {{".xml line "},
         "it may be damaged: open it in a word processor, which may repair it, and save it again"},
        {{".rels line "},
         "it may be damaged: open it in a word processor, which may repair it, and save it again"},
        {{"cannot open '", std::strerror(ENOENT)},
         "it may have been moved, renamed or deleted: choose it again"},
        {{"cannot open '", std::strerror(EACCES)},
         "you may not read it: copy it to a folder of your own, or ask its owner for access"},
        {{"cannot open '", "not a regular file"}, "choose a document, not a folder or a device"},
    };
    return causes;
}

// An empty list of words would match every description, so each cause needs at least one.
bool holds_in_order(std::string_view text, const std::vector<std::string>& words) {
    std::size_t from = 0;
    for (const std::string& word : words) {
        const std::size_t at = text.find(word, from);
        if (at == std::string_view::npos) return false;
        // The search goes on after the match, so words cannot overlap or match backwards. In
        // "cannot open 'a.docx': not a regular file", the first word is found at 0 and has 13
        // characters, so the second is sought from 13.
        from = at + word.size();
    }
    return true;
}

// The pointer leads into the static table, so it stays valid after the call; null means no entry
// fits.
const likely_cause* cause_of(const std::string& description) {
    for (const likely_cause& cause : likely_causes()) {
        if (holds_in_order(description, cause.words)) return &cause;
    }
    return nullptr;
}

}  // namespace

std::string read_failure_text(const std::filesystem::path& source, const std::string& description) {
    std::string text;
    // "cannot open '/home/ann/report.docx': ..." names the document already.
    if (!source.empty() && description.find(document::utf8_of(source)) == std::string::npos) {
        text = document::utf8_of(source.filename()) + ": ";
    }
    text += description;
    if (const likely_cause* cause = cause_of(description)) text += ": " + cause->advice;
    return text;
}

std::string run_failure_text(const std::filesystem::path& source, const std::string& description) {
    const bool about_source = cause_of(description) != nullptr &&
                              (description.rfind("cannot open '", 0) != 0 ||
                               description.find(document::utf8_of(source)) != std::string::npos);
    return about_source ? read_failure_text(source, description) : description;
}

}  // namespace quirelane::engine
