#pragma once

// Small documents for the tests of parts that stand alone: a body with numbered headings, lists,
// footnotes and settings beside it.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "document/wordml/body_breaks.h"
#include "support/test_package.h"

namespace quirelane::test::standalone {

inline const std::string w = w_ns;

// A paragraph of `text` with a style and, when `num_id` is given, its own list item.
std::string item(const std::string& text, const std::string& style, const std::string& num_id = "",
                 int level = 0);
std::string plain(const std::string& text);

// Headings numbered through their styles: Heading1 at level 0, Heading2 at level 1 of list 1;
// list 2 is a plain numbered list, and list 3 the same list started again at 1.
extern const std::string numbering_part;
// Normal, Heading1, Heading2 and List.
extern const std::string styles_part;
// The settings part, naming the footnote separators.
extern const std::string settings_part;
// A footnotes part with its separators and `notes` notes, numbered from 1.
std::string footnotes_part(int notes);

// A package with numbering, settings and footnotes parts beside the main part; the footnotes
// part is footnotes_part(notes) unless `footnotes` is given.
void write_document(const std::filesystem::path& path, const std::string& body, int notes = 0,
                    const std::string& footnotes = "");

// write_document's package with header and footer parts beside it, each holding one paragraph
// of its name: "Header one" (relationship rIdH1, word/header1.xml), "Header two" (rIdH2),
// "First page header" (rIdH3), "Footer one" (rIdF1) and "Even page footer" (rIdF2).
void write_document_with_headers(const std::filesystem::path& path, const std::string& body);

// Splits `dir`/in.docx at `style`, standing alone or not, into a folder of `dir` of its own;
// the parts' paths in order.
std::vector<std::string> split(const temp_dir& dir, const std::string& style, bool standalone);

// Splits `in` standing alone, at `style` or, when given, at `breaks`, into the folder `out`
// (made here): the run's failure, if it failed.
std::optional<std::string> split_standing_alone(
    const std::filesystem::path& in, const std::filesystem::path& out, const std::string& style,
    std::optional<document::break_kind> breaks = std::nullopt);

}  // namespace quirelane::test::standalone
