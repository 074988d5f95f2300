// What a failure to read the source tells the user: the document's name, the failure in the
// reader's own words, and what to do where the cause is likely. Every description here comes
// from a real failure of a crafted document.
#include "engine/read_failure_text.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "document/error.h"
#include "document/wordml/style_list.h"
#include "engine/split_run.h"
#include "support/hostile_fixtures.h"
#include "support/test_package.h"

namespace quirelane::test {
namespace {

const std::string older_or_damaged =
    "it may be an older .doc file or damaged: open it in a word processor and save it as .docx";
const std::string repair = "open it in a word processor, which may repair it, and save it again";

// The description of the failure to read the styles of `path`.
std::string styles_failure(const std::filesystem::path& path) {
    try {
        document::read_style_census(path);
    } catch (const std::exception& e) {
        return description(e);
    }
    ADD_FAILURE() << path << " was read";
    return {};
}

// What each kind of unreadable document advises; a document refused for its size has no
// advice, since saving it again changes nothing.
TEST(read_failure_text, names_the_document_and_advises_where_the_cause_is_likely) {
    const std::map<std::string, std::optional<std::string>> advice = {
        {"empty file",
         "it may not have been saved completely: save it again from the program that made it"},
        {"two bytes", older_or_damaged},
        {"random bytes", older_or_damaged},
        {"flat XML renamed", older_or_damaged},
        {"OLE2 compound file",
         "it may be an older .doc file or have a password: open it in a word processor, remove "
         "any password and save it as .docx"},
        {"duplicate entry name", "it may be damaged or only partly copied: " + repair},
        {"wrong CRC in the main part", "it may be damaged or only partly copied: " + repair},
        {"no content types",
         "it may be another kind of file renamed to .docx, such as a spreadsheet or a "
         "presentation: open it in the program that made it and save it as a Word document"},
        {"bzip2 main part",
         "open it in a word processor and save it again, which stores it the usual way"},
        {"encrypted main part",
         "open it in a word processor, remove the password and save it again"},
        {"mismatched end tag", "it may be damaged: " + repair},
        {"entry declaring 2 GiB from 1000 bytes", std::nullopt},
    };
    std::vector<hostile_fixture> fixtures = refused_packages();
    for (hostile_fixture& f : refused_xml()) fixtures.push_back(std::move(f));
    std::size_t checked = 0;
    for (const hostile_fixture& f : fixtures) {
        const auto wanted = advice.find(f.name);
        if (wanted == advice.end()) continue;
        SCOPED_TRACE(f.name);
        ++checked;
        temp_dir dir;
        write_bytes(dir / "Annual report.docx", f.bytes);
        const std::string described = styles_failure(dir / "Annual report.docx");
        const std::string text = engine::read_failure_text(dir / "Annual report.docx", described);
        EXPECT_EQ(text, "Annual report.docx: " + described +
                            (wanted->second ? ": " + *wanted->second : std::string()));
    }
    EXPECT_EQ(checked, advice.size()) << "a fixture named in the table is missing";
}

// Failures of the file itself, where the description already gives the document's path.
TEST(read_failure_text, a_file_that_cannot_be_opened_is_named_once) {
    temp_dir dir;
    std::filesystem::create_directory(dir / "folder.docx");
    struct open_case {
        const char* name;
        std::filesystem::path path;
        const char* advice;
    };
    for (const auto& [name, path, advice] : std::vector<open_case>{
             {"missing", dir / "gone.docx",
              "it may have been moved, renamed or deleted: choose it again"},
             {"a folder", dir / "folder.docx", "choose a document, not a folder or a device"}}) {
        SCOPED_TRACE(name);
        const std::string described = styles_failure(path);
        ASSERT_EQ(described.rfind("cannot open '" + path.string() + "'", 0), 0u) << described;
        EXPECT_EQ(engine::read_failure_text(path, described), described + ": " + advice);
    }
}

// A run tells a failure to read its source as the style list does, and any other failure in
// its own words only.
TEST(run_failure_text, advises_on_the_source_only) {
    temp_dir dir;
    write_bytes(dir / "notes.docx", "plain text, not a package");
    write_docx(dir / "book.docx", para("One", "Heading1") + para("Two", "Heading1"));
    std::ofstream(dir / "a file") << "in the way of the output folder";
    struct run_case {
        const char* name;
        std::filesystem::path source;
        std::filesystem::path out;
        bool about_source;
    };
    for (const auto& [name, source, out, about_source] : std::vector<run_case>{
             {"a source that is not a package", dir / "notes.docx", dir.path(), true},
             {"a source gone", dir / "gone.docx", dir.path(), true},
             {"an output folder that is a file", dir / "book.docx", dir / "a file", false}}) {
        SCOPED_TRACE(name);
        const std::atomic<bool> is_running{true};
        recording_receiver receiver;
        engine::run_process(run_request(source, "heading 1", out, is_running, receiver));
        ASSERT_TRUE(receiver.failure.has_value());
        const std::string text = engine::run_failure_text(source, *receiver.failure);
        if (about_source) {
            EXPECT_EQ(text, engine::read_failure_text(source, *receiver.failure));
            EXPECT_GT(text.size(), receiver.failure->size());
        } else {
            EXPECT_EQ(text, *receiver.failure);
        }
    }
}

}  // namespace
}  // namespace quirelane::test
