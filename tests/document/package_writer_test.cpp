#include "document/package/package_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <new>
#include <random>
#include <string>

#include "document/package/function_source.h"
#include "document/utf8_path.h"
#include "support/test_package.h"

namespace quirelane::document {
namespace {

using test::temp_dir;

// What a libzip function source's state throws (memory running out while it reads) fails that
// command with a libzip error: it never crosses libzip's frames.
TEST(function_source, a_throwing_state_fails_the_command_with_a_memory_error) {
    struct throwing_state : function_source_state {
        zip_int64_t handle(void*, zip_uint64_t, zip_source_cmd_t cmd) {
            switch (cmd) {
                case ZIP_SOURCE_SUPPORTS:
                    // libzip reads this variadic list up to the first negative value, so the -1
                    // has to stay last.
                    return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ,
                                                          ZIP_SOURCE_CLOSE, ZIP_SOURCE_ERROR,
                                                          ZIP_SOURCE_FREE, -1);
                // Opening has to succeed, or the test would fail at zip_source_open and not reach
                // the read it is about.
                case ZIP_SOURCE_OPEN:
                case ZIP_SOURCE_CLOSE:
                    return 0;
                // ZIP_SOURCE_READ lands here.
                default:
                    throw std::bad_alloc();
            }
        }
    };
    zip_error_owner err;
    const zip_source_ptr source(
        create_function_source(std::make_unique<throwing_state>(), err.get()));
    ASSERT_TRUE(source);
    ASSERT_EQ(zip_source_open(source.get()), 0);
    char bytes[16];
    // libzip reports a failed read as -1. The reason is kept in the source's error, a different
    // object from err, which was handed to the creation call.
    EXPECT_EQ(zip_source_read(source.get(), bytes, sizeof bytes), -1);
    EXPECT_EQ(zip_error_code_zip(zip_source_error(source.get())), ZIP_ER_MEMORY);
    zip_source_close(source.get());
}

// An archive with a stored entry, a deflated one and a directory entry, as word processors and
// zip tools write them.
void write_mixed_archive(const std::filesystem::path& path) {
    int code = 0;
    zip_t* z = zip_open(document::utf8_of(path).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(z, nullptr);
    static const std::string main = "<main/>";
    static const std::string picture(20000, 'p');
    static const std::string text(5000, 't');
    auto add = [&](const char* name, const std::string& bytes, zip_int32_t method) {
        zip_source_t* src = zip_source_buffer(z, bytes.data(), bytes.size(), 0);
        const zip_int64_t idx = zip_file_add(z, name, src, 0);
        ASSERT_GE(idx, 0);
        zip_set_file_compression(z, static_cast<zip_uint64_t>(idx), method, 0);
        zip_file_set_mtime(z, static_cast<zip_uint64_t>(idx), 1000000000, 0);
    };
    add("[Content_Types].xml", text, ZIP_CM_DEFLATE);
    add("word/media/picture.png", picture, ZIP_CM_STORE);
    zip_dir_add(z, "word/empty/", 0);
    add("word/document.xml", main, ZIP_CM_DEFLATE);
    add("../odd/name.xml", text, ZIP_CM_DEFLATE);
    ASSERT_EQ(zip_close(z), 0);
}

// A main part of 3 MiB, past what is deflated in one call: text with stretches of noise.
std::string large_main_part() {
    // The fixed seed gives the same bytes in every run.
    std::mt19937 random(7);
    std::string bytes = "<w:document>";
    for (int i = 0; bytes.size() < (3 << 20); ++i) {
        bytes += "<w:p><w:r><w:t>Paragraph " + std::to_string(i) + "</w:t></w:r></w:p>";
        // Noise follows paragraphs 0, 5000, 10000 and so on up to 60000, 13 stretches of 20000
        // letters before the size passes 3145728 bytes. They keep the deflated part from shrinking
        // to almost nothing.
        if (i % 5000 == 0) {
            for (int j = 0; j < 20000; ++j) bytes += static_cast<char>('a' + random() % 26);
        }
    }
    return bytes + "</w:document>";
}

// Small or large, the new main part reads back whole (its CRC checked) and every other entry
// keeps its compressed bytes, in the source's order.
TEST(write_package_copy, copies_every_other_entry_unchanged_in_order) {
    for (const std::string& main : {std::string("<new/>"), large_main_part()}) {
        SCOPED_TRACE(main.size());
        temp_dir dir;
        write_mixed_archive(dir / "src.docx");
        const auto source = zip_package::open(dir / "src.docx");
        write_package_copy(source, *source.find("word/document.xml"), main, dir.path(), "out.docx");

        const auto in = test::read_zip(dir / "src.docx");
        const auto out = test::read_zip(dir / "out.docx");
        // This must stop the test on failure, since the loop indexes out with positions of in.
        ASSERT_EQ(out.size(), in.size());
        for (std::size_t i = 0; i < in.size(); ++i) {
            EXPECT_EQ(out[i].first, in[i].first);
            if (in[i].first == "word/document.xml") {
                // Comparing inside EXPECT_TRUE keeps a failure from printing two texts of 3 MiB.
                EXPECT_TRUE(out[i].second == main) << "the main part differs";
                continue;
            }
            EXPECT_EQ(out[i].second, in[i].second) << in[i].first;
            // Equal contents could also come from inflating and deflating again; equal raw bytes
            // show that the entry was carried over as it was.
            EXPECT_EQ(test::read_raw_entry(dir / "out.docx", in[i].first),
                      test::read_raw_entry(dir / "src.docx", in[i].first))
                << in[i].first;
        }
        const auto copy = zip_package::open(dir / "out.docx");
        EXPECT_EQ(copy.find("word/media/picture.png")->compression_method, ZIP_CM_STORE);
        EXPECT_EQ(copy.find("word/document.xml")->compression_method, ZIP_CM_DEFLATE);
        EXPECT_NO_THROW(copy.verify_all());
        EXPECT_TRUE(test::is_whole_package(dir / "out.docx"));
    }
}

TEST(write_package_copy, writes_readable_files_and_no_temporary_one) {
    temp_dir dir;
    write_mixed_archive(dir / "src.docx");
    std::filesystem::create_directory(dir / "out");
    const auto source = zip_package::open(dir / "src.docx");
    write_package_copy(source, *source.find("word/document.xml"), "<x/>", dir / "out", "a.docx");
    EXPECT_EQ(test::file_names(dir / "out"), (std::vector<std::string>{"a.docx"}));
#ifndef _WIN32
    // The umask's permissions; Windows has no group permissions to give.
    struct stat st {};
    ASSERT_EQ(::stat((dir / "out" / "a.docx").c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IRGRP) << std::oct << st.st_mode;
#endif
}

TEST(write_package_copy, refuses_the_source_itself) {
    temp_dir dir;
    write_mixed_archive(dir / "src.docx");
    const std::string before = test::file_bytes(dir / "src.docx");
    const auto source = zip_package::open(dir / "src.docx");
    try {
        write_package_copy(source, *source.find("word/document.xml"), "<x/>", dir.path(),
                           "src.docx");
        FAIL() << "wrote over the source";
    } catch (const std::exception& e) {
        // The message is checked so that some other failure, such as an unwritable folder, does
        // not pass for this refusal.
        EXPECT_NE(std::string(e.what()).find("source document"), std::string::npos) << e.what();
    }
    // Refusing must come before anything is written: the source keeps its bytes and no second file
    // is left beside it.
    EXPECT_EQ(test::file_bytes(dir / "src.docx"), before);
    EXPECT_EQ(test::file_names(dir.path()), (std::vector<std::string>{"src.docx"}));
}

}  // namespace
}  // namespace quirelane::document
