// External targets that resolve from the document's folder, given anew for a part written to
// another folder.

#include "document/wordml/external_targets.h"

#include <gtest/gtest.h>

#include "document/utf8_path.h"
#include "support/case_names.h"

namespace quirelane::document {
namespace {

struct relative_case {
    const char* target;
    bool relative;
};
void PrintTo(const relative_case& c, std::ostream* out) { *out << '"' << c.target << '"'; }

class folder_relative_targets : public ::testing::TestWithParam<relative_case> {};

TEST_P(folder_relative_targets, are_relative_references_to_another_document) {
    EXPECT_EQ(resolves_from_document_folder(GetParam().target), GetParam().relative);
}

INSTANTIATE_TEST_SUITE_P(
    cases, folder_relative_targets,
    ::testing::Values(relative_case{"chapters/ch1.docx", true}, relative_case{"ch1.docx", true},
                      relative_case{"../shared/ch1.docx", true},
                      relative_case{"..\\shared\\ch1.docx", true},
                      relative_case{"my%20file.docx#part2", true},
                      relative_case{"2024:report.docx", true},  // no scheme begins with a digit
                      relative_case{"https://example.com/a.docx", false},
                      relative_case{"mailto:someone@example.com", false},
                      relative_case{"file:///C:/docs/ch1.docx", false},
                      relative_case{"C:\\docs\\ch1.docx", false},
                      relative_case{"\\\\server\\share\\ch1.docx", false},
                      relative_case{"//server/share/ch1.docx", false},
                      relative_case{"/docs/ch1.docx", false}, relative_case{"#_Toc2", false},
                      relative_case{"?page=2", false}, relative_case{"", false}),
    [](const auto& info) { return test::case_name(info.index, info.param.target); });

struct reference_case {
    const char* from;
    const char* to;
    const char* reference;
};
void PrintTo(const reference_case& c, std::ostream* out) {
    *out << c.from << " to " << c.to << " is \"" << c.reference << '"';
}

class folder_references : public ::testing::TestWithParam<reference_case> {};

TEST_P(folder_references, lead_from_one_folder_to_the_other) {
    EXPECT_EQ(folder_reference(path_from_utf8(GetParam().from), path_from_utf8(GetParam().to)),
              GetParam().reference);
}

INSTANTIATE_TEST_SUITE_P(
    cases, folder_references,
    ::testing::Values(reference_case{"/out/book", "/docs", "../../docs/"},
                      reference_case{"/docs", "/docs", ""}, reference_case{"/docs/", "/docs", ""},
                      reference_case{"/docs/parts", "/docs", "../"},
                      reference_case{"/docs", "/docs/sources", "sources/"},
                      reference_case{"/out/", "/docs", "../docs/"},
                      reference_case{"/out/./book/../x", "/docs", "../../docs/"},
                      reference_case{"/", "/docs", "docs/"}, reference_case{"/docs", "/", "../"},
                      reference_case{"/out", "/my docs/a:b", "../my%20docs/a%3Ab/"},
                      reference_case{"/out", "/r\xC3\xA9sum\xC3\xA9s/50%",
                                     "../r%C3%A9sum%C3%A9s/50%25/"},
                      reference_case{"/out", "/docs/a#b?c", "../docs/a%23b%3Fc/"}),
    [](const auto& info) {
        return test::case_name(info.index, std::string(info.param.from) + " " + info.param.to);
    });

struct relocated_case {
    const char* target;
    const char* base;
    const char* relocated;
};
void PrintTo(const relocated_case& c, std::ostream* out) {
    *out << '"' << c.target << "\" behind \"" << c.base << "\" is \"" << c.relocated << '"';
}

class relocated_targets : public ::testing::TestWithParam<relocated_case> {};

TEST_P(relocated_targets, lead_from_the_new_folder_where_they_led) {
    EXPECT_EQ(relocated_target(GetParam().target, GetParam().base), GetParam().relocated);
}

INSTANTIATE_TEST_SUITE_P(
    cases, relocated_targets,
    ::testing::Values(
        relocated_case{"chapters/ch1.docx", "../../docs/", "../../docs/chapters/ch1.docx"},
        relocated_case{"ch1.docx", "../", "../ch1.docx"},
        relocated_case{"./ch1.docx", "../docs/", "../docs/ch1.docx"},
        relocated_case{"../shared/ch1.docx", "../docs/", "../shared/ch1.docx"},
        relocated_case{"../../up.docx", "../docs/", "../../up.docx"},
        relocated_case{"../x.docx", "sources/", "x.docx"},
        relocated_case{"chapters\\ch1.docx", "../docs/", "../docs/chapters/ch1.docx"},
        relocated_case{"..\\shared\\ch1.docx", "../docs/", "../shared/ch1.docx"},
        relocated_case{"my%20ch1.docx#_Toc2", "../docs/", "../docs/my%20ch1.docx#_Toc2"},
        relocated_case{"a.docx?x=..\\y#f\\g", "../docs/", "../docs/a.docx?x=..\\y#f\\g"},
        relocated_case{"chapters/", "../docs/", "../docs/chapters/"},
        relocated_case{".", "../docs/", "../docs/"}),
    [](const auto& info) {
        return test::case_name(info.index, std::string(info.param.target) + " " + info.param.base);
    });

}  // namespace
}  // namespace quirelane::document
