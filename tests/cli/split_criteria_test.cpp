// The command line's criteria beyond styles and breaks: laid out pages, heading levels, pieces
// grouped by --every, names from a file, a pattern or the visible text, and folders as sources.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "cli/folder_sources.h"
#include "cli/split_command.h"
#include "support/case_names.h"
#include "support/command_run.h"
#include "support/test_package.h"

namespace quirelane::cli {
namespace {

using test::para;
using test::temp_dir;

using test::run;

const std::vector<std::pair<std::string, std::string>> styles = {
    {"Normal", "Normal"}, {"Heading1", "heading 1"}, {"Heading2", "heading 2"}};

const std::string letter_end =
    "<w:p><w:pPr><w:sectPr><w:type w:val=\"nextPage\"/></w:sectPr></w:pPr></w:p>";

// Three letters of a mail merge, each opening with the date, the recipient's name and an
// invoice number.
std::string letters() {
    std::string body;
    const char* names[] = {"Ann Smith", "Bob Jones", "Cy Young"};
    for (int i = 0; i < 3; ++i) {
        if (i > 0) body += letter_end;
        body += para("2 January 2026") + para(std::string("Dear ") + names[i]) +
                para("Invoice INV-00" + std::to_string(i + 1));
    }
    return body;
}

// A paragraph on which a page began when a word processor last laid the document out.
std::string page(const std::string& text) {
    return "<w:p><w:r><w:lastRenderedPageBreak/><w:t>" + text + "</w:t></w:r></w:p>";
}

// A command run in a folder holding letters.docx, pages.docx (five laid out pages), flow.docx
// (no record of pages), chapters.docx (headings of levels 1 and 2), names.txt (three names,
// with a byte order mark and CR LF line ends), two.txt (two names), recipients.csv (the list
// the letters were merged from, with a header) and docs/ (a.docx, b.docx,
// a damaged c.docx, a word processor's owner file, a hidden document, a text file and
// sub/d.docx), with what it prints and the files it leaves in out/ (folders as "name/").
struct criteria_case {
    const char* what;
    std::vector<std::string> args;
    int code;
    std::string out;
    std::string err;                   // the start of standard error
    std::vector<std::string> written;  // in out/
};

void PrintTo(const criteria_case& c, std::ostream* os) {
    *os << c.what << ':';
    for (const std::string& a : c.args) *os << " [" << a << ']';
}

std::vector<std::string> tree(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    if (!std::filesystem::exists(folder)) return names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
        names.push_back(std::filesystem::relative(e.path(), folder).generic_string() +
                        (e.is_directory() ? "/" : ""));
    }
    std::sort(names.begin(), names.end());
    return names;
}

class criteria_cases : public ::testing::TestWithParam<criteria_case> {
  protected:
    void SetUp() override {
        test::write_docx(dir / "letters.docx", letters(), styles);
        test::write_docx(dir / "pages.docx",
                         para("P1") + page("P2") + page("P3") + page("P4") + page("P5"), styles);
        test::write_docx(dir / "flow.docx", para("a") + para("b"), styles);
        test::write_docx(dir / "chapters.docx",
                         para("Title") + para("One", "Heading1") + para("One.1", "Heading2") +
                             para("Two", "Heading1"),
                         styles);
        std::ofstream(dir / "names.txt", std::ios::binary)
            << "\xEF\xBB\xBF"
               "Ann Smith\r\nBob Jones\r\nCy Young\r\n\r\n";
        std::ofstream(dir / "two.txt") << "Ann\nBob\n";
        std::ofstream(dir / "recipients.csv")
            << "Name,Invoice\n\"Smith, Ann\",INV-001\nBob Jones,INV-002\nCy Young,INV-003\n";
        std::filesystem::create_directories(dir / "docs" / "sub");
        test::write_docx(dir / "docs" / "a.docx", para("A1") + letter_end + para("A2"), styles);
        test::write_docx(dir / "docs" / "b.docx", para("B1"), styles);
        std::ofstream(dir / "docs" / "c.docx") << "not a zip";
        std::ofstream(dir / "docs" / "~$a.docx") << "owner file";
        test::write_docx(dir / "docs" / ".hidden.docx", para("H"), styles);
        std::ofstream(dir / "docs" / "notes.txt") << "text";
        test::write_docx(dir / "docs" / "sub" / "d.docx", para("D1"), styles);
        std::filesystem::create_directories(dir / "empty");
    }
    temp_dir dir;
};

TEST_P(criteria_cases, exit_print_and_write_as_expected) {
    const criteria_case& c = GetParam();
    std::vector<std::string> args = c.args;
    // Paths are given relative to the folder of the case.
    for (auto& a : args) {
        if (a.find(".docx") != std::string::npos || a.find(".txt") != std::string::npos ||
            a.find(".csv") != std::string::npos || a == "docs" || a == "empty" || a == "out") {
            a = (dir / a).string();
        }
    }
    const auto r = run(args);
    EXPECT_EQ(r.code, c.code) << r.err;
    // What the command printed, with the case's folder left out of the paths it names (which
    // Windows writes with '\\': compared here as '/').
    const auto relative = [this](std::string text) {
#ifdef _WIN32
        std::replace(text.begin(), text.end(), '\\', '/');
#endif
        const std::string prefix = dir.path().generic_string() + "/";
        for (std::size_t at; (at = text.find(prefix)) != std::string::npos;) {
            text.erase(at, prefix.size());
        }
        return text;
    };
    EXPECT_EQ(relative(r.out), c.out);
    const std::string err = relative(r.err);
    EXPECT_EQ(err.rfind(c.err, 0), 0u) << err;
    EXPECT_EQ(tree(dir / "out"), c.written);
}

INSTANTIATE_TEST_SUITE_P(
    cases, criteria_cases,
    ::testing::Values(
        criteria_case{
            "letters named from a names file",
            {"--at", "section-break", "--name-from", "names.txt", "--out", "out", "letters.docx"},
            0,
            "Successfully created 3 files!\n",
            "",
            {"01_Ann_Smith.docx", "02_Bob_Jones.docx", "03_Cy_Young.docx"}},
        criteria_case{
            "letters named from the first column of the list the merge read",
            {"--at", "section-break", "--name-from", "recipients.csv", "--dry-run", "letters.docx"},
            0,
            "01_Smith_Ann.docx\n02_Bob_Jones.docx\n03_Cy_Young.docx\n",
            "",
            {}},
        criteria_case{
            "letters named from a pattern, on a dry run",
            {"--at", "section-break", "--name-match", "INV-[0-9]+", "--dry-run", "letters.docx"},
            0,
            "01_INV_001.docx\n02_INV_002.docx\n03_INV_003.docx\n",
            "",
            {}},
        criteria_case{"usual names of letters that open with the date",
                      {"--at", "section-break", "--dry-run", "letters.docx"},
                      0,
                      "01_2_January_2026.docx\n02_2_January_2026.docx\n03_2_January_2026.docx\n",
                      "",
                      {}},
        criteria_case{
            "names that are not as many as the parts write nothing",
            {"--at", "section-break", "--name-from", "two.txt", "--out", "out", "letters.docx"},
            1,
            "",
            "Process failed: the names file has 2 names for 3 parts\n",
            {}},
        criteria_case{"a names file that cannot be read",
                      {"--at", "section-break", "--name-from", "missing.txt", "letters.docx"},
                      1,
                      "",
                      "Process failed: cannot read the names file missing.txt\n",
                      {}},
        criteria_case{"two letters a part",
                      {"--at", "section-break", "--every", "2", "--name-match", "INV-[0-9]+",
                       "--dry-run", "letters.docx"},
                      0,
                      "01_INV_001.docx\n02_INV_003.docx\n",
                      "",
                      {}},
        criteria_case{"every page as laid out",
                      {"--at", "page", "--out", "out", "pages.docx"},
                      0,
                      "Successfully created 5 files!\n",
                      "",
                      {"01_P1.docx", "02_P2.docx", "03_P3.docx", "04_P4.docx", "05_P5.docx"}},
        criteria_case{"two pages a part",
                      {"--at", "page", "--every", "2", "--dry-run", "pages.docx"},
                      0,
                      "01_P1.docx\n02_P3.docx\n03_P5.docx\n",
                      "",
                      {}},
        criteria_case{"a document no word processor laid out is refused before writing",
                      {"--at", "page", "--out", "out", "flow.docx"},
                      1,
                      "",
                      "Process failed: flow.docx holds no record of where its pages began",
                      {}},
        criteria_case{"headings of level 1",
                      {"--at", "level", "1", "--dry-run", "chapters.docx"},
                      0,
                      "01_Title.docx\n02_One.docx\n03_Two.docx\n",
                      "",
                      {}},
        criteria_case{"headings of levels 1 and 2",
                      {"--at=level", "2", "--dry-run", "chapters.docx"},
                      0,
                      "01_Title.docx\n02_One.docx\n03_One_1.docx\n04_Two.docx\n",
                      "",
                      {}},
        criteria_case{"a document without headings of the levels is refused",
                      {"--at", "level", "3", "--out", "out", "flow.docx"},
                      1,
                      "",
                      "Process failed: no paragraph standing in the body of flow.docx has the "
                      "outline level 1 to 3",
                      {}},
        criteria_case{"a folder splits each document in it, the damaged one named",
                      {"--out", "out", "docs"},
                      1,
                      "Successfully created 1 files!\nSuccessfully created 1 files!\n"
                      "3 documents, 2 parts, 1 failed: docs/c.docx\n",
                      "Failed to read styles: c.docx: not a .docx package",
                      {"a/", "a/01_A1.docx", "b/", "b/01_B1.docx"}},
        criteria_case{"a folder with its subfolders, each document failing on its own",
                      {"--recursive", "--at", "section-break", "--dry-run", "docs"},
                      1,
                      "01_A1.docx\n02_A2.docx\n4 documents, 2 parts, 3 failed: docs/b.docx, "
                      "docs/c.docx, docs/sub/d.docx\n",
                      "Process failed: no paragraph standing in the body of docs/b.docx ends a "
                      "section\nProcess failed: docs/c.docx: not a .docx package",
                      {}},
        criteria_case{"a folder without documents fails",
                      {"--out", "out", "empty"},
                      1,
                      "0 documents, 0 parts, 1 failed: empty\n",
                      "Process failed: no Word document (.docx, .docm, .dotx, .dotm) in the "
                      "folder empty\n",
                      {}},
        criteria_case{"an unknown level is a usage error",
                      {"--at", "level", "10", "chapters.docx"},
                      2,
                      "",
                      "quirelane-split: --at level takes a whole number from 1 to 9, not \"10\"",
                      {}},
        criteria_case{"a level is needed",
                      {"--at", "level"},
                      2,
                      "",
                      "quirelane-split: --at level needs a level",
                      {}},
        criteria_case{"every needs a count of at least one",
                      {"--every", "0", "letters.docx"},
                      2,
                      "",
                      "quirelane-split: --every takes a whole number from 1 to",
                      {}},
        criteria_case{"a pattern ICU cannot read is a usage error",
                      {"--name-match", "INV-(", "letters.docx"},
                      2,
                      "",
                      "quirelane-split: --name-match: not a regular expression",
                      {}},
        criteria_case{"names come from one place",
                      {"--name-from", "names.txt", "--names", "visible", "letters.docx"},
                      2,
                      "",
                      "quirelane-split: --name-from cannot be given with --name-match or --names",
                      {}},
        criteria_case{"names visible is the only kind of names",
                      {"--names", "hidden", "letters.docx"},
                      2,
                      "",
                      "quirelane-split: --names takes visible, not \"hidden\"",
                      {}}),
    [](const auto& info) { return test::case_name(info.index, info.param.what); });

TEST(folder_sources, takes_word_documents_and_passes_over_owner_and_hidden_files) {
    struct name_case {
        const char* name;
        bool taken;
    };
    for (const auto& [name, taken] : std::vector<name_case>{{"a.docx", true},
                                                            {"B.DOCX", true},
                                                            {"macro.docm", true},
                                                            {"form.dotx", true},
                                                            {"form.Dotm", true},
                                                            {"old.doc", false},
                                                            {"notes.txt", false},
                                                            {".docx", false},
                                                            {".hidden.docx", false},
                                                            {"~$a.docx", false},
                                                            {"a.docx.bak", false}}) {
        EXPECT_EQ(is_folder_document(name), taken) << name;
    }
}

TEST(folder_sources, a_folder_that_cannot_be_read_is_an_error) {
    temp_dir dir;
    EXPECT_THROW(folder_documents((dir / "missing").string(), false), std::exception);
    EXPECT_THROW(folder_documents((dir / "missing").string(), true), std::exception);
}

// A part that begins on a new page opens without the page break that began it, as at
// page-break.
TEST(split_criteria, a_part_at_a_page_opens_without_its_page_break) {
    temp_dir dir;
    test::write_docx(dir / "in.docx",
                     para("One") +
                         "<w:p><w:r><w:lastRenderedPageBreak/><w:br w:type=\"page\"/>"
                         "<w:t>Two</w:t></w:r></w:p>",
                     styles);
    const auto r =
        run({"--at", "page", "--out", (dir / "out").string(), (dir / "in.docx").string()});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto entries = test::read_zip(dir / "out" / "02_Two.docx");
    const auto main = std::find_if(entries.begin(), entries.end(),
                                   [](const auto& e) { return e.first == "word/document.xml"; });
    ASSERT_NE(main, entries.end());
    EXPECT_EQ(main->second.find("w:br"), std::string::npos) << main->second;
    EXPECT_NE(main->second.find("Two"), std::string::npos);
}

TEST(split_criteria, help_tells_every_new_option) {
    const auto r = run({"--help"});
    for (const char* text :
         {"--at page ", "--at level N", "--every N", "--name-from FILE", "--name-match REGEX",
          "--names visible", "--recursive", "inside a paragraph or a table row", "FOLDER"}) {
        EXPECT_NE(r.out.find(text), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace quirelane::cli
