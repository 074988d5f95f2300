// Broken, crafted and unusual packages: each is refused with a description that names the
// category and the detail, nothing is written and the source keeps its bytes; the unusual but
// valid ones split as any other.

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <functional>

#include "document/error.h"
#include "document/utf8_path.h"
#include "document/wordml/style_list.h"
#include "document/wordml/wordml_document.h"
#include "support/case_names.h"
#include "support/hostile_fixtures.h"
#include "support/test_package.h"

namespace quirelane::test {
namespace {

class refused_package : public ::testing::TestWithParam<hostile_fixture> {};

TEST_P(refused_package, fails_with_its_reason_and_writes_nothing) {
    const hostile_fixture& f = GetParam();
    temp_dir dir;
    const split_outcome o = split_bytes(dir.path(), f.bytes);

    ASSERT_TRUE(o.run_error.has_value())
        << "the run finished with " << o.parts.value_or(-1) << " parts";
    EXPECT_TRUE(says_in_order(*o.run_error, f.expected)) << *o.run_error;
    EXPECT_FALSE(o.parts.has_value());
    // Listing the styles needs no more than the package, its relationships and parsed parts; when
    // it fails, it says the same.
    if (o.styles_error) {
        EXPECT_TRUE(says_in_order(*o.styles_error, f.expected)) << *o.styles_error;
    }
    EXPECT_EQ(o.census_error, o.styles_error);
    EXPECT_TRUE(o.written.empty()) << o.written.front();
    EXPECT_TRUE(o.source_unchanged);
}

INSTANTIATE_TEST_SUITE_P(hostile, refused_package, ::testing::ValuesIn(refused_packages()),
                         [](const auto& info) { return test::identifier(info.param.name); });

class accepted_package : public ::testing::TestWithParam<hostile_fixture> {};

// The sample document splits into three parts; each is the source package with only its main
// part replaced, so every entry name is kept byte for byte, however odd.
TEST_P(accepted_package, splits_and_keeps_every_entry_name) {
    const hostile_fixture& f = GetParam();
    temp_dir dir;
    const split_outcome o = split_bytes(dir.path(), f.bytes);

    ASSERT_FALSE(o.run_error.has_value()) << *o.run_error;
    EXPECT_FALSE(o.styles_error.has_value()) << *o.styles_error;
    EXPECT_FALSE(o.census_error.has_value()) << *o.census_error;
    EXPECT_EQ(o.parts, 3);
    ASSERT_EQ(o.written.size(), 3u);
    EXPECT_TRUE(o.source_unchanged);

    const zip_entries source = read_zip(dir / "source.docx");
    for (const std::string& name : o.written) {
        const zip_entries part = read_zip(dir.path() / "out" / document::path_from_utf8(name));
        ASSERT_EQ(part.size(), source.size()) << name;
        for (std::size_t i = 0; i < part.size(); ++i) {
            EXPECT_EQ(part[i].first, source[i].first);
            if (part[i].first.find("document") == std::string::npos) {
                EXPECT_EQ(part[i].second, source[i].second) << part[i].first;
            }
        }
    }
    // Entry names are never used as paths.
    EXPECT_EQ(file_names(dir.path()), (std::vector<std::string>{"out", "source.docx"}));
    EXPECT_FALSE(std::filesystem::exists("/absolute.txt"));
}

INSTANTIATE_TEST_SUITE_P(unusual, accepted_package, ::testing::ValuesIn(accepted_packages()),
                         [](const auto& info) { return test::identifier(info.param.name); });

// Listing styles parses the main part while it is still being inflated, and stops at the end of
// the body. The entry's own checks still decide: a damaged main part is reported as damaged,
// whether its bytes parse or not and wherever the listing stopped.
struct damaged_main_part {
    const char* what;
    std::string main_part;
    std::function<void(raw_entry&)> damage;
    std::vector<std::string> expected;
};

TEST(hostile_main_part, listing_styles_reports_the_damage_not_what_the_parser_saw) {
    const std::string body =
        "<w:body><w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr></w:p></w:body>";
    const std::string open_tag = "<w:document xmlns:w=\"" + std::string(w_ns) + "\">";
    const std::string well_formed = open_tag + body + "</w:document>";
    // Far past the piece size, so the listing stops long before the entry ends.
    const std::string long_tail =
        open_tag + body + "<!--" + std::string(3 << 20, 'x') + "-->" + "</w:document>";
    const std::vector<damaged_main_part> cases{
        {"wrong CRC, well-formed",
         well_formed,
         [](raw_entry& e) { e.crc ^= 1; },
         {"damaged package", "CRC error in word/document.xml"}},
        {"wrong CRC, cut off mid-tag",
         open_tag + "<w:body><w:p",
         [](raw_entry& e) { e.crc ^= 1; },
         {"damaged package", "CRC error in word/document.xml"}},
        {"wrong CRC after the body, far past where the listing stops",
         long_tail,
         [](raw_entry& e) { e.crc ^= 1; },
         {"damaged package", "CRC error in word/document.xml"}},
        {"wrong CRC, a mismatched tag long before the end",
         open_tag + "<w:body><w:p></w:r>" + long_tail.substr(open_tag.size()),
         [](raw_entry& e) { e.crc ^= 1; },
         {"damaged package", "CRC error in word/document.xml"}},
        {"declared longer than it is",
         well_formed,
         [](raw_entry& e) { e.size += 10; },
         {"damaged package", "word/document.xml is shorter than its declared size"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        temp_dir dir;
        auto entries = docx_entries(c.main_part);
        c.damage(entry_named(entries, "word/document.xml"));
        write_bytes(dir / "in.docx", zip_archive(entries));
        try {
            const auto names = document::read_style_list(dir / "in.docx");
            ADD_FAILURE() << "listed " << names.size() << " styles";
        } catch (const error& e) {
            EXPECT_TRUE(says_in_order(e.what(), c.expected)) << e.what();
        }
    }
}

// A source that is not a regular file is refused before it is read: a folder would read as an
// empty file, and reading a named pipe would wait for a writer forever.
TEST(hostile_source, not_a_regular_file) {
    temp_dir dir;
    std::filesystem::create_directory(dir / "folder.docx");
#ifdef _WIN32
    // A named pipe is not a file in a folder on Windows.
    const std::vector<const char*> names = {"folder.docx"};
#else
    ASSERT_EQ(::mkfifo((dir / "pipe.docx").c_str(), 0600), 0);
    const std::vector<const char*> names = {"folder.docx", "pipe.docx"};
#endif
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const auto source = dir / name;
        try {
            document::wordml_document::open(source, {});
            FAIL() << "opened";
        } catch (const error& e) {
            EXPECT_EQ(std::string(e.what()),
                      "cannot open '" + source.string() + "': not a regular file");
        }
    }
    try {
        document::wordml_document::open(dir / "missing.docx", {});
        FAIL() << "opened";
    } catch (const error& e) {
        EXPECT_EQ(std::string(e.what()), "cannot open '" + (dir / "missing.docx").string() +
                                             "': No such file or directory");
    }
}

// The broken packages of the shared corpus of real files, when it is beside the project.
TEST(hostile_corpus, broken_real_files_are_refused_with_their_reason) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"edge_truncated_zip.docx", {"not a .docx package"}},
        {"edge_password_encrypted.docx", {"password-protected or legacy Word document"}},
        {"edge_xml_external_entity.docx",
         {"word/document.xml line ", "DTD declarations are not allowed"}},
        {"edge_theme_package_not_word.docx", {"not a WordprocessingML document"}},
    };
    if (!std::filesystem::exists(corpus_dir / cases.front().first)) {
        GTEST_SKIP() << "no shared corpus at " << corpus_dir;
    }
    for (const auto& [file, expected] : cases) {
        SCOPED_TRACE(file);
        temp_dir dir;
        const split_outcome o = split_bytes(dir.path(), file_bytes(corpus_dir / file));
        ASSERT_TRUE(o.run_error.has_value());
        EXPECT_TRUE(says_in_order(*o.run_error, expected)) << *o.run_error;
        EXPECT_TRUE(o.written.empty());
    }
}

}  // namespace
}  // namespace quirelane::test
