// The extension a package's parts are saved under, from its main part's content type.

#include "document/wordml/file_extension.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/case_names.h"
#include "support/test_package.h"

namespace quirelane::document {
namespace {

const std::string document_type =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";
const std::string macro_document_type = "application/vnd.ms-word.document.macroEnabled.main+xml";
const std::string template_type =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml";
const std::string macro_template_type =
    "application/vnd.ms-word.template.macroEnabledTemplate.main+xml";

const std::string types_open =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
    "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" "
    "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>";

// A package's [Content_Types].xml and the extension its parts take.
struct extension_case {
    const char* what;
    std::string content_types;
    std::string extension;
};

void PrintTo(const extension_case& c, std::ostream* out) { *out << c.what; }

class part_extension_test : public ::testing::TestWithParam<extension_case> {};

TEST_P(part_extension_test, follows_the_main_parts_content_type) {
    test::temp_dir dir;
    const auto path = dir / "source";
    test::write_docx(path, test::para("A"));
    test::replace_entry(path, "[Content_Types].xml", GetParam().content_types);
    wordml_package package = wordml_package::open(path);
    EXPECT_EQ(part_extension(package), GetParam().extension);
}

INSTANTIATE_TEST_SUITE_P(
    cases, part_extension_test,
    ::testing::Values(
        // Strict documents' main parts are typed as transitional documents'.
        extension_case{"a document", test::content_types_for_main(document_type), ".docx"},
        extension_case{"a macro-enabled document",
                       test::content_types_for_main(macro_document_type), ".docm"},
        extension_case{"a template", test::content_types_for_main(template_type), ".dotx"},
        extension_case{"a macro-enabled template",
                       test::content_types_for_main(macro_template_type), ".dotm"},
        // Media types compare without letter case and parameters.
        extension_case{"another letter case and a parameter",
                       test::content_types_for_main(
                           " Application/VND.MS-Word.Template.MacroEnabledTemplate.Main+XML ; "
                           "charset=UTF-8"),
                       ".dotm"},
        extension_case{"an override naming the part in another letter case",
                       types_open +
                           "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                           "<Override PartName=\"/WORD/Document.XML\" ContentType=\"" +
                           macro_document_type + "\"/></Types>",
                       ".docm"},
        extension_case{"typed by its extension's default alone",
                       types_open + "<Default Extension=\"XML\" ContentType=\"" + template_type +
                           "\"/></Types>",
                       ".dotx"},
        extension_case{"the override before the default",
                       types_open + "<Default Extension=\"xml\" ContentType=\"" + template_type +
                           "\"/><Override PartName=\"/word/document.xml\" ContentType=\"" +
                           document_type + "\"/></Types>",
                       ".docx"},
        // What the content types do not tell, or cannot, leaves the parts .docx, as ever.
        extension_case{"a type of another kind of package",
                       test::content_types_for_main(
                           "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet."
                           "main+xml"),
                       ".docx"},
        extension_case{"no type for the main part",
                       types_open + "<Default Extension=\"bin\" ContentType=\"" +
                           macro_document_type + "\"/></Types>",
                       ".docx"},
        extension_case{"content types under another root",
                       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                       "relationships\"/>",
                       ".docx"},
        extension_case{"content types that do not parse", types_open + "<Override", ".docx"}),
    [](const auto& info) { return test::case_name(info.index, info.param.what); });

// The window takes a dropped file by these extensions: each kind of package is among them.
TEST(wordml_extensions, hold_the_extension_of_every_kind_of_package) {
    for (const std::string& type :
         {document_type, macro_document_type, template_type, macro_template_type}) {
        EXPECT_NE(std::find(wordml_extensions.begin(), wordml_extensions.end(),
                            extension_for_content_type(type)),
                  wordml_extensions.end())
            << type;
    }
}

}  // namespace
}  // namespace quirelane::document
