#include "cli/split_command.h"

#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <sstream>

#include "support/case_names.h"
#include "support/command_run.h"
#include "support/test_package.h"

namespace quirelane::cli {
namespace {

using test::para;
using test::temp_dir;

using test::run;

const std::vector<std::pair<std::string, std::string>> styles = {
    {"Normal", "Normal"}, {"Heading1", "heading 1"}, {"Appendix", "Appendix"}, {"Boxed", "Boxed"}};

// Many expected values below follow from these five paragraphs. A cut falls before each paragraph
// of the chosen style, and whatever stands before the first cut is a part too. At Heading 1 that
// gives Preface / One, text / Two, Extra, so three parts; at Appendix it gives the first four
// paragraphs and then Extra, so two.
std::string book() {
    return para("Preface") + para("One", "Heading1") + para("text") + para("Two", "Heading1") +
           para("Extra", "Appendix");
}

// The lists are: no arguments, an unknown option, two options lacking their value, and a listing
// without a source. No a.docx is created here, so the unknown option has to be reported as a usage
// error (2) and not as an unreadable source (1).
TEST(split_command, usage_errors_exit_2_with_a_usage_line) {
    for (const auto& args : std::vector<std::vector<std::string>>{
             {}, {"--bogus", "a.docx"}, {"--style"}, {"--out"}, {"--list-styles"}}) {
        const auto r = run(args);
        EXPECT_EQ(r.code, 2);
        EXPECT_NE(r.err.find("usage: quirelane-split"), std::string::npos) << r.err;
    }
}

TEST(split_command, help_and_version) {
    EXPECT_EQ(run({"--help"}).code, 0);
    EXPECT_NE(run({"--help"}).out.find("--list-styles"), std::string::npos);
    const auto v = run({"--version"});
    EXPECT_EQ(v.code, 0);
    // A search backwards from position 0 can match at the very start and nowhere else, so
    // comparing with 0 is a test for a prefix. The same form is used for the error texts below.
    EXPECT_EQ(v.out.rfind("quirelane-split ", 0), 0u) << v.out;
}

TEST(split_command, lists_the_styles_as_the_window_does) {
    temp_dir dir;
    test::write_docx(dir / "book.docx", book(), styles);
    const auto r = run({"--list-styles", (dir / "book.docx").string()});
    EXPECT_EQ(r.code, 0);
    // Names come out sorted, not in the order of `styles`, and once each although two paragraphs
    // use Heading 1. The order counts beyond the listing: the first name is the style a split
    // takes when none is given.
    EXPECT_EQ(r.out, "Appendix\nHeading 1\nNormal\n");
}

TEST(split_command, unreadable_styles_exit_1) {
    temp_dir dir;
    { std::ofstream(dir / "bad.docx") << "not a zip"; }
    // The stream that wrote the file lived in a block of its own, so it is closed and its bytes
    // are flushed before the command opens the file.
    const auto r = run({"--list-styles", (dir / "bad.docx").string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err.rfind("Failed to read styles: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("not a zip archive"), std::string::npos) << r.err;
    // It names the document and what to do.
    EXPECT_NE(r.err.find("bad.docx: not a .docx package: not a zip archive: it may be an older "
                         ".doc file or damaged: open it in a word processor and save it as .docx"),
              std::string::npos)
        << r.err;
    // The same file given for a split, with no option at all, has to fail with the same code.
    EXPECT_EQ(run({(dir / "bad.docx").string()}).code, 1);
}

TEST(split_command, splits_at_the_given_style) {
    temp_dir dir;
    test::write_docx(dir / "book.docx", book(), styles);
    const auto r = run(
        {"--style", "Heading 1", "--out", (dir / "out").string(), (dir / "book.docx").string()});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "Successfully created 3 files!\n");
    EXPECT_EQ(test::file_names(dir / "out"),
              (std::vector<std::string>{"01_Preface.docx", "02_One.docx", "03_Two.docx"}));
}

TEST(split_command, without_a_style_takes_the_first_listed) {
    temp_dir dir;
    test::write_docx(dir / "book.docx", book(), styles);
    // Uses the joined --out=value form. Appendix is first in the sorted listing, so the one cut
    // falls before Extra, and the four paragraphs ahead of it make up the part named after
    // Preface.
    const auto r = run({"--out=" + (dir / "out").string(), (dir / "book.docx").string()});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(test::file_names(dir / "out"),
              (std::vector<std::string>{"01_Preface.docx", "02_Extra.docx"}));
}

TEST(split_command, dry_run_prints_the_names_and_writes_nothing) {
    temp_dir dir;
    test::write_docx(dir / "book.docx", book(), styles);
    const auto r = run({"--dry-run", "--style", "Heading 1", "--out", (dir / "out").string(),
                        (dir / "book.docx").string()});
    EXPECT_EQ(r.code, 0) << r.err;
    // The names take the place of the "Successfully created" line, so the output can be read as a
    // plain list, one file per line.
    EXPECT_EQ(r.out, "01_Preface.docx\n02_One.docx\n03_Two.docx\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "out"));
}

TEST(split_command, failures_exit_1_with_the_description) {
    temp_dir dir;
    // The style matters here. With none given, the command first has to read the styles to choose
    // one, and a missing source then fails with "Failed to read styles: " instead.
    const auto r = run({"--style", "x", (dir / "missing.docx").string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err.rfind("Process failed: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("missing.docx"), std::string::npos) << r.err;
}

TEST(split_command, several_sources_each_go_to_a_folder_of_their_own) {
    temp_dir dir;
    test::write_docx(dir / "a.docx", book(), styles);
    // This document opens with a heading, so nothing precedes the first cut and two headings give
    // two parts, where the two headings of book() give three.
    test::write_docx(dir / "b.docx", para("B1", "Heading1") + para("B2", "Heading1"), styles);
    const auto r = run({"--style", "Heading 1", "--out", (dir / "out").string(),
                        (dir / "a.docx").string(), (dir / "b.docx").string()});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "Successfully created 3 files!\nSuccessfully created 2 files!\n");
    EXPECT_EQ(test::file_names(dir / "out" / "a").size(), 3u);
    EXPECT_EQ(test::file_names(dir / "out" / "b"),
              (std::vector<std::string>{"01_B1.docx", "02_B2.docx"}));
}

// No part of a command is written over a source of that command: here the second source
// stands where the first source's first part would go, under that name or as another name of
// the same file. The first split fails there and the second is split whole.
TEST(split_command, never_writes_a_part_over_another_source_of_the_command) {
    for (const bool hard_link : {false, true}) {
        SCOPED_TRACE(hard_link ? "another name of the same file" : "the same path");
        temp_dir dir;
        test::write_docx(dir / "book.docx", book(), styles);
        std::filesystem::create_directories(dir / "out" / "book");
        const auto second = dir / "out" / "book" / "01_Preface.docx";
        const auto second_source = hard_link ? dir / "second.docx" : second;
        test::write_docx(second_source, para("Kept", "Heading1") + para("text"), styles);
        if (hard_link) std::filesystem::create_hard_link(second_source, second);
        const std::string before = test::file_bytes(second_source);

        const auto r = run({"--style", "Heading 1", "--out", (dir / "out").string(),
                            (dir / "book.docx").string(), second_source.string()});
        EXPECT_EQ(r.code, 1);
        // With several sources, the failure names the source it is about.
        EXPECT_NE(
            r.err.find("Process failed: " + (dir / "book.docx").string() + ": cannot write '" +
                       second.string() + "': it is the source document " + second_source.string() +
                       ", which is never overwritten"),
            std::string::npos)
            << r.err;
        EXPECT_EQ(test::file_bytes(second), before);
        EXPECT_EQ(r.out, "Successfully created 1 files!\n");
    }
}

// A source of each kind of package is split into parts of its own kind: a word processor opens
// a package only under the extension its main part's content type calls for. A macro-enabled
// source's parts keep its macros, standing alone too.
struct kind_case {
    const char* source;
    const char* main_content_type;
    const char* extension;
};

void PrintTo(const kind_case& c, std::ostream* os) { *os << c.source; }

class package_kinds : public ::testing::TestWithParam<kind_case> {};

TEST_P(package_kinds, parts_take_the_extension_of_the_sources_kind) {
    const kind_case& c = GetParam();
    temp_dir dir;
    const auto source = dir / c.source;
    const std::string macros = "macro bytes \x01\x02";
    // A link in the first part to a bookmark in the last, which a part standing alone leads to
    // that part's file.
    const std::string linked = para("Preface") +
                               "<w:p><w:hyperlink w:anchor=\"two\"><w:r><w:t>see</w:t></w:r>"
                               "</w:hyperlink></w:p>" +
                               para("One", "Heading1") +
                               "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr>"
                               "<w:bookmarkStart w:id=\"1\" w:name=\"two\"/><w:r><w:t>Two</w:t>"
                               "</w:r><w:bookmarkEnd w:id=\"1\"/></w:p>";
    test::write_docx(source, linked, styles,
                     {{"word/vbaProject.bin", macros},
                      {"word/_rels/vbaProject.bin.rels",
                       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                       "relationships\"/>"}});
    test::replace_entry(source, "[Content_Types].xml",
                        test::content_types_for_main(c.main_content_type));
    test::replace_entry(
        source, "word/_rels/document.xml.rels",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
        "Target=\"styles.xml\"/><Relationship Id=\"rId2\" "
        "Type=\"http://schemas.microsoft.com/office/2006/relationships/vbaProject\" "
        "Target=\"vbaProject.bin\"/></Relationships>");
    const std::string ext = c.extension;
    const std::vector<std::string> parts = {"01_Preface" + ext, "02_One" + ext, "03_Two" + ext};

    const auto dry = run({"--dry-run", "--style", "Heading 1", source.string()});
    EXPECT_EQ(dry.code, 0) << dry.err;
    EXPECT_EQ(dry.out, parts[0] + "\n" + parts[1] + "\n" + parts[2] + "\n");
    for (const bool standalone : {false, true}) {
        SCOPED_TRACE(standalone ? "standing alone" : "as the source");
        const auto out = dir / (standalone ? "alone" : "out");
        std::vector<std::string> args = {"--style", "Heading 1", "--out", out.string(),
                                         source.string()};
        if (standalone) args.insert(args.begin(), "--standalone");
        const auto r = run(args);
        EXPECT_EQ(r.code, 0) << r.err;
        ASSERT_EQ(test::file_names(out), parts);
        const std::string links = test::read_entry(out / parts[0], "word/_rels/document.xml.rels");
        EXPECT_EQ(links.find("Target=\"" + parts[2] + "\"") != std::string::npos, standalone)
            << links;
        for (const std::string& part : parts) {
            EXPECT_EQ(test::read_entry(out / part, "word/vbaProject.bin"), macros) << part;
            EXPECT_EQ(test::read_entry(out / part, "[Content_Types].xml"),
                      test::read_entry(source, "[Content_Types].xml"))
                << part;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    split_command, package_kinds,
    ::testing::Values(
        kind_case{
            "report.docx",
            "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml",
            ".docx"},
        kind_case{"report.docm", "application/vnd.ms-word.document.macroEnabled.main+xml", ".docm"},
        kind_case{
            "letter.dotx",
            "application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml",
            ".dotx"},
        kind_case{"letter.dotm", "application/vnd.ms-word.template.macroEnabledTemplate.main+xml",
                  ".dotm"},
        // The kind is the main part's content type, not the source's name.
        kind_case{"renamed.docx", "application/vnd.ms-word.document.macroEnabled.main+xml",
                  ".docm"}),
    [](const auto& info) { return test::identifier(info.param.source); });

// Runs in the folder it is given while it lives, so that a case can name a source such as
// "-x.docx" as it is typed.
class working_directory {
  public:
    // The old folder is stored before the body changes to the new one, so the destructor has it to
    // return to. The current folder belongs to the whole process, so two of these must not be
    // alive on different threads at once.
    explicit working_directory(const std::filesystem::path& dir)
        : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~working_directory() { std::filesystem::current_path(previous_); }
    working_directory(const working_directory&) = delete;
    working_directory& operator=(const working_directory&) = delete;

  private:
    std::filesystem::path previous_;
};

// A command run in a folder holding book.docx (book()), -x.docx (the same document),
// plain.docx (unstyled paragraphs only), sections.docx (book() with a section break and the
// body's own section properties), letters.docx (two letters, the first ending in a section
// break), bad.docx (not a package) and boxed.docx (a paragraph holding a text box whose
// paragraph has the style Boxed, between two others), with what it prints and the files it
// leaves in out/.
struct command_case {
    const char* what;
    std::vector<std::string> args;
    int code;
    std::string out;                     // all of standard output
    // Compared as a prefix, so an empty value puts no condition on standard error.
    std::string err_start;               // the start of standard error
    // Each text is searched for on its own, so their order in the message is not checked.
    std::vector<std::string> err_names;  // further texts standard error holds
    // The complete list, so an extra file fails the case as well. Empty stands for an empty folder
    // or none.
    std::vector<std::string> written;    // the files in out/ afterwards
};

// GoogleTest finds this function through the namespace of command_case, so the two must stay
// together. A failure then shows the title and the arguments, and the brackets keep empty ones
// visible: "an empty style fails: [--style] [] [--out] [out] [book.docx]".
void PrintTo(const command_case& c, std::ostream* os) {
    *os << c.what << ':';
    for (const std::string& a : c.args) *os << " [" << a << ']';
}

class command_cases : public ::testing::TestWithParam<command_case> {};

TEST_P(command_cases, exit_print_and_write_as_expected) {
    const command_case& c = GetParam();
    temp_dir dir;
    test::write_docx(dir / "book.docx", book(), styles);
    test::write_docx(dir / "-x.docx", book(), styles);
    test::write_docx(dir / "plain.docx", para("a") + para("b"), styles);
    test::write_docx(dir / "sections.docx",
                     book() +
                         "<w:p><w:pPr><w:sectPr><w:type w:val=\"nextPage\"/></w:sectPr></w:pPr>"
                         "</w:p><w:sectPr/>",
                     styles);
    test::write_docx(dir / "letters.docx",
                     para("Dear Ann") +
                         "<w:p><w:pPr><w:sectPr><w:type w:val=\"nextPage\"/></w:sectPr></w:pPr>"
                         "<w:r><w:t>Yours</w:t></w:r></w:p>" +
                         para("Dear Bob") + "<w:sectPr/>",
                     styles);
    { std::ofstream(dir / "bad.docx") << "not a zip"; }
    test::write_docx(dir / "boxed.docx",
                     para("Intro") +
                         "<w:p><w:r><w:pict><v:shape xmlns:v=\"urn:schemas-microsoft-com:vml\">"
                         "<v:textbox><w:txbxContent>" +
                         para("In the box", "Boxed") +
                         "</w:txbxContent></v:textbox></v:shape></w:pict></w:r></w:p>" +
                         para("After", "Heading1"),
                     styles);
    const working_directory in_dir(dir.path());

    const auto r = run(c.args);
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err.rfind(c.err_start, 0), 0u) << r.err;
    for (const std::string& text : c.err_names) {
        EXPECT_NE(r.err.find(text), std::string::npos) << text << " in " << r.err;
    }
    EXPECT_EQ(std::filesystem::exists(dir / "out") ? test::file_names(dir / "out")
                                                   : std::vector<std::string>{},
              c.written);
    // A run that fails before its first part leaves no output folder behind either.
    if (c.code != 0 && c.written.empty()) {
        EXPECT_FALSE(std::filesystem::exists(dir / "out"));
    }
}

// The parts of book() cut at Heading 1: a running number, then the text of the part's first
// paragraph. -x.docx has the same content and so shares this list.
const std::vector<std::string> book_parts = {"01_Preface.docx", "02_One.docx", "03_Two.docx"};
// Every style of the book, each with the parts a split at it writes.
const std::vector<std::string> book_styles = {"\"Appendix\" (2 parts)", "\"Heading 1\" (3 parts)",
                                              "\"Normal\" (1 part)"};

INSTANTIATE_TEST_SUITE_P(
    split_command, command_cases,
    ::testing::Values(
        command_case{"the given style",
                     {"--style", "Heading 1", "--out", "out", "book.docx"},
                     0,
                     "Successfully created 3 files!\n",
                     "",
                     {},
                     book_parts},
        // A style given by name that cuts nowhere fails before anything is written.
        command_case{"a misspelt style fails and lists the styles",
                     {"--style", "heading 1", "--out", "out", "book.docx"},
                     1,
                     "",
                     "Process failed: ",
                     [] {
                         std::vector<std::string> names = book_styles;
                         names.push_back("\"heading 1\"");
                         names.push_back("book.docx");
                         return names;
                     }(),
                     {}},
        command_case{"an empty style fails",
                     {"--style", "", "--out", "out", "book.docx"},
                     1,
                     "",
                     "Process failed: ",
                     {"has the style \"\""},
                     {}},
        // Every listed name is split at as the window splits at it: the default paragraph
        // style, listed for paragraphs without a style, cuts before none of them.
        command_case{"the listed default style no paragraph names writes one part",
                     {"--style=Normal", "--out", "out", "plain.docx"},
                     0,
                     "Successfully created 1 files!\n",
                     "",
                     {},
                     {"01_a.docx"}},
        command_case{"the listed default style writes one part standing alone too",
                     {"--standalone", "--style", "Normal", "--out", "out", "sections.docx"},
                     0,
                     "Successfully created 1 files!\n",
                     "",
                     {},
                     {"01_Preface.docx"}},
        // A refused style on a document whose section breaks a standalone run has read.
        command_case{"a misspelt style fails standing alone",
                     {"--standalone", "--style", "No Such Style", "--out", "out", "sections.docx"},
                     1,
                     "",
                     "Process failed: ",
                     {"\"No Such Style\"", "\"Heading 1\" (3 parts)"},
                     {}},
        command_case{"an empty style fails standing alone in a dry run",
                     {"--standalone", "--dry-run", "--style", "", "--out", "out", "sections.docx"},
                     1,
                     "",
                     "Process failed: ",
                     {"has the style \"\""},
                     {}},
        command_case{"a dry run fails too",
                     {"--dry-run", "--style", "Heading 2", "--out", "out", "book.docx"},
                     1,
                     "",
                     "Process failed: ",
                     {"\"Heading 2\""},
                     {}},
        command_case{"each source fails",
                     {"--style", "Heading 2", "--out", "out", "book.docx", "plain.docx"},
                     1,
                     "",
                     "Process failed: ",
                     {"book.docx", "plain.docx"},
                     {}},
        // Without --style the first listed style is taken, even one that cuts nowhere.
        command_case{"the first listed style is taken even when it cuts nowhere",
                     {"--out", "out", "plain.docx"},
                     0,
                     "Successfully created 1 files!\n",
                     "",
                     {},
                     {"01_a.docx"}},
        // -- ends the options: a source may start with -.
        command_case{"a source after the end of the options may start with a dash",
                     {"--style", "Heading 1", "--out", "out", "--", "-x.docx"},
                     0,
                     "Successfully created 3 files!\n",
                     "",
                     {},
                     book_parts},
        command_case{"without the end of the options it is an unknown option",
                     {"--style", "Heading 1", "--out", "out", "-x.docx"},
                     2,
                     "",
                     "quirelane-split: unknown option -x.docx",
                     {"usage: quirelane-split"},
                     {}},
        command_case{"several styles: a paragraph of any of them begins a part",
                     {"--style", "Heading 1", "--style=Appendix", "--out", "out", "book.docx"},
                     0,
                     "Successfully created 4 files!\n",
                     "",
                     {},
                     {"01_Preface.docx", "02_One.docx", "03_Two.docx", "04_Extra.docx"}},
        command_case{"several styles, one misspelt, fail before anything is written",
                     {"--style", "Heading 1", "--style", "Apendix", "--out", "out", "book.docx"},
                     1,
                     "",
                     "Process failed: ",
                     {"\"Apendix\"", "\"Heading 1\" (3 parts)"},
                     {}},
        // A style that only a paragraph in a text box has is not on the list, and is refused
        // as a misspelt one is, alone or beside a listed one, rather than cutting before the
        // paragraph that holds the box.
        command_case{"a style only a text box has fails and lists the styles",
                     {"--style", "Boxed", "--out", "out", "boxed.docx"},
                     1,
                     "",
                     "Process failed: no paragraph standing in the body of boxed.docx has the "
                     "style \"Boxed\"; the styles of its paragraphs, with the parts a split at "
                     "each writes: \"Heading 1\" (2 parts), \"Normal\" (1 part)\n",
                     {},
                     {}},
        command_case{"a style only a text box has fails beside a listed one",
                     {"--style", "Heading 1", "--style", "Boxed", "--out", "out", "boxed.docx"},
                     1,
                     "",
                     "Process failed: ",
                     {"\"Boxed\"", "\"Heading 1\" (2 parts)"},
                     {}},
        command_case{"a style only a text box has fails in a dry run",
                     {"--dry-run", "--style=Boxed", "boxed.docx"},
                     1,
                     "",
                     "Process failed: ",
                     {"\"Boxed\""},
                     {}},
        command_case{"a listed style of that document splits",
                     {"--style", "Heading 1", "--out", "out", "boxed.docx"},
                     0,
                     "Successfully created 2 files!\n",
                     "",
                     {},
                     {"01_Intro.docx", "02_After.docx"}},
        command_case{"at section breaks: a part ends with each",
                     {"--at", "section-break", "--out", "out", "letters.docx"},
                     0,
                     "Successfully created 2 files!\n",
                     "",
                     {},
                     {"01_Dear_Ann.docx", "02_Dear_Bob.docx"}},
        command_case{"a dry run at section breaks",
                     {"--dry-run", "--standalone", "--at=section-break", "letters.docx"},
                     0,
                     "01_Dear_Ann.docx\n02_Dear_Bob.docx\n",
                     "",
                     {},
                     {}},
        command_case{"at page breaks in a document without one fails",
                     {"--at", "page-break", "--out", "out", "book.docx"},
                     1,
                     "",
                     "Process failed: no paragraph standing in the body of book.docx starts on "
                     "a new page",
                     {},
                     {}},
        command_case{"at section breaks in a document without one fails",
                     {"--at", "section-break", "--out", "out", "book.docx"},
                     1,
                     "",
                     "Process failed: no paragraph standing in the body of book.docx ends a "
                     "section",
                     {},
                     {}},
        command_case{"an unknown break is a usage error",
                     {"--at", "column-break", "book.docx"},
                     2,
                     "",
                     "quirelane-split: --at takes section-break, page-break, page or level N, not "
                     "\"column-break\"",
                     {"usage: quirelane-split"},
                     {}},
        command_case{"breaks and a style cannot be given together",
                     {"--style", "Heading 1", "--at", "page-break", "book.docx"},
                     2,
                     "",
                     "quirelane-split: --at and --style cannot be given together",
                     {"usage: quirelane-split"},
                     {}},
        // With several sources, a failure says which source it is about; with one, it is told
        // as it always was.
        command_case{"a source that is not a package is named among several",
                     {"--style", "Heading 1", "--out", "out", "book.docx", "bad.docx"},
                     1,
                     "Successfully created 3 files!\n",
                     "Process failed: bad.docx: not a .docx package: not a zip archive\n",
                     {},
                     {"book"}},
        command_case{"a source that is not a package in a dry run among several",
                     {"--dry-run", "--style", "Heading 1", "bad.docx", "book.docx"},
                     1,
                     "01_Preface.docx\n02_One.docx\n03_Two.docx\n",
                     "Process failed: bad.docx: not a .docx package: not a zip archive\n",
                     {},
                     {}},
        command_case{"a missing source among several is named once",
                     {"--style", "Heading 1", "--out", "out", "missing.docx", "book.docx"},
                     1,
                     "Successfully created 3 files!\n",
                     "Process failed: cannot open 'missing.docx'",
                     {},
                     {"book"}},
        command_case{"a single source that is not a package",
                     {"--style", "Heading 1", "--out", "out", "bad.docx"},
                     1,
                     "",
                     "Process failed: not a .docx package: not a zip archive\n",
                     {},
                     {}},
        command_case{"after the end of the options every argument is a source",
                     {"--out", "out", "--", "--style", "Heading 1"},
                     1,
                     "",
                     "Failed to read styles: ",
                     {"--style"},
                     {}}),
    [](const auto& info) { return test::case_name(info.index, info.param.what); });

}  // namespace
}  // namespace quirelane::cli
