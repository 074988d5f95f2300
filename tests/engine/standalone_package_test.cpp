// The package a part standing alone gets beside its body: every relationship its content names
// stays with its target, whatever attribute names it, signatures made over the source's main
// part go, and external targets that resolve from the source's folder resolve from the part's.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "engine/split_run.h"
#include "support/case_names.h"
#include "support/test_package.h"

namespace quirelane::engine {
namespace {

namespace fs = std::filesystem;

using test::read_entry;
using test::temp_dir;

const std::string office_types =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

std::string relationship(const std::string& id, const std::string& type, const std::string& target,
                         bool external = false) {
    const std::string full_type =
        type.find("://") == std::string::npos ? office_types + type : type;
    return "<Relationship Id=\"" + id + "\" Type=\"" + full_type + "\" Target=\"" + target + "\"" +
           (external ? " TargetMode=\"External\"" : "") + "/>";
}

std::string relationships(const std::string& inside) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
           "relationships\">" +
           inside + "</Relationships>";
}

const std::string heading_styles =
    test::styles_xml({{"Normal", "Normal"}, {"Heading1", "heading 1"}});

// A package whose main part holds `body` and relates to the styles and to `main_relationships`;
// `extra` entries after the others.
void write_package(const fs::path& path, const std::string& body,
                   const std::string& main_relationships, const test::zip_entries& extra = {},
                   const std::string& package_relationships = "",
                   const std::string& more_types = "") {
    test::zip_entries entries = {
        {"[Content_Types].xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" "
         "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
         "<Default Extension=\"png\" ContentType=\"image/png\"/>"
         "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
         "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>" +
             more_types + "</Types>"},
        {"_rels/.rels", relationships(relationship("rId1", "officeDocument", "word/document.xml") +
                                      package_relationships)},
        {"word/_rels/document.xml.rels",
         relationships(relationship("rIdStyles", "styles", "styles.xml") + main_relationships)},
        {"word/document.xml", test::main_part_xml(body)},
        {"word/styles.xml", heading_styles},
    };
    entries.insert(entries.end(), extra.begin(), extra.end());
    test::write_zip(path, entries);
}

// Splits `source` at Heading 1 into `out`, standing alone or not; the parts' paths in order.
std::vector<fs::path> split(const fs::path& source, const fs::path& out, bool standalone) {
    fs::create_directories(out);
    const std::atomic<bool> is_running{true};
    test::recording_receiver r;
    auto request = test::run_request(source, "Heading 1", out, is_running, r);
    request.standalone = standalone;
    run_process(request);
    EXPECT_FALSE(r.failure) << *r.failure;
    std::vector<fs::path> parts;
    for (const auto& name : test::file_names(out)) parts.push_back(out / name);
    return parts;
}

bool has_entry(const fs::path& part, const std::string& name) {
    for (const auto& [entry, _] : test::read_zip(part)) {
        if (entry == name) return true;
    }
    return false;
}

std::string heading(const std::string& text) { return test::para(text, "Heading1"); }

// --- Every attribute that names a relationship keeps it ---

const std::string vml =
    " xmlns:v=\"urn:schemas-microsoft-com:vml\" "
    "xmlns:o=\"urn:schemas-microsoft-com:office:office\"";

struct naming_case {
    const char* what;
    std::string run;  // a run of the first part, naming the relationship rId9
    std::string type;
    bool external = false;
};
void PrintTo(const naming_case& c, std::ostream* out) { *out << c.what; }

class relationship_naming : public ::testing::TestWithParam<naming_case> {};

TEST_P(relationship_naming, keeps_the_relationship_and_its_target_where_it_is_named) {
    const naming_case& c = GetParam();
    temp_dir dir;
    const std::string target = c.external ? "https://example.com/a.png" : "media/image9.png";
    write_package(
        dir / "in.docx", heading("A") + "<w:p>" + c.run + "</w:p>" + heading("B") + test::para("b"),
        relationship("rId9", c.type, target, c.external),
        c.external ? test::zip_entries{} : test::zip_entries{{"word/media/image9.png", "png"}});
    const auto parts = split(dir / "in.docx", dir / "out", true);
    ASSERT_EQ(parts.size(), 2u);
    const std::string named = read_entry(parts[0], "word/_rels/document.xml.rels");
    EXPECT_NE(named.find("Id=\"rId9\""), std::string::npos) << named;
    EXPECT_NE(named.find("Target=\"" + target + "\""), std::string::npos) << named;
    if (!c.external) {
        EXPECT_TRUE(has_entry(parts[0], "word/media/image9.png"));
    }
    // The part that does not name it goes without it.
    const std::string unnamed = read_entry(parts[1], "word/_rels/document.xml.rels");
    EXPECT_EQ(unnamed.find("rId9"), std::string::npos) << unnamed;
    if (!c.external) {
        EXPECT_FALSE(has_entry(parts[1], "word/media/image9.png"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    standalone, relationship_naming,
    ::testing::Values(
        naming_case{"a VML picture named by o:relid alone",
                    "<w:r><w:pict" + vml +
                        "><v:shape><v:imagedata o:relid=\"rId9\"/></v:shape>"
                        "</w:pict></w:r>",
                    "image"},
        naming_case{"a VML picture named by r:id",
                    "<w:r><w:pict" + vml +
                        "><v:shape><v:imagedata r:id=\"rId9\"/></v:shape>"
                        "</w:pict></w:r>",
                    "image"},
        naming_case{"a VML picture named by r:pict",
                    "<w:r><w:pict" + vml +
                        "><v:shape><v:imagedata r:pict=\"rId9\"/></v:shape>"
                        "</w:pict></w:r>",
                    "image"},
        naming_case{"a VML picture linked by r:href",
                    "<w:r><w:pict" + vml +
                        "><v:shape><v:imagedata r:href=\"rId9\"/></v:shape>"
                        "</w:pict></w:r>",
                    "image", true},
        naming_case{"a picture embedded by r:embed",
                    "<w:r><w:drawing><a:blip "
                    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                    "r:embed=\"rId9\"/></w:drawing></w:r>",
                    "image"},
        naming_case{"a picture linked by r:link",
                    "<w:r><w:drawing><a:blip "
                    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                    "r:link=\"rId9\"/></w:drawing></w:r>",
                    "image", true},
        naming_case{"a diagram's data by r:dm",
                    "<w:r><w:drawing><dgm:relIds "
                    "xmlns:dgm=\"http://schemas.openxmlformats.org/drawingml/2006/diagram\" "
                    "r:dm=\"rId9\"/></w:drawing></w:r>",
                    "diagramData"},
        naming_case{"a diagram's layout by r:lo",
                    "<w:r><w:drawing><dgm:relIds "
                    "xmlns:dgm=\"http://schemas.openxmlformats.org/drawingml/2006/diagram\" "
                    "r:lo=\"rId9\"/></w:drawing></w:r>",
                    "diagramLayout"},
        naming_case{"a diagram's quick style by r:qs",
                    "<w:r><w:drawing><dgm:relIds "
                    "xmlns:dgm=\"http://schemas.openxmlformats.org/drawingml/2006/diagram\" "
                    "r:qs=\"rId9\"/></w:drawing></w:r>",
                    "diagramQuickStyle"},
        naming_case{"a diagram's colours by r:cs",
                    "<w:r><w:drawing><dgm:relIds "
                    "xmlns:dgm=\"http://schemas.openxmlformats.org/drawingml/2006/diagram\" "
                    "r:cs=\"rId9\"/></w:drawing></w:r>",
                    "diagramColors"},
        naming_case{"a hyperlink by r:id",
                    "<w:hyperlink r:id=\"rId9\"><w:r><w:t>site</w:t></w:r></w:hyperlink>",
                    "hyperlink", true},
        naming_case{"an id in the Strict relationships namespace",
                    "<w:r><w:drawing><a:blip "
                    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                    "xmlns:sr=\"http://purl.oclc.org/ooxml/officeDocument/relationships\" "
                    "sr:embed=\"rId9\"/></w:drawing></w:r>",
                    "image"}),
    [](const auto& info) { return test::case_name(info.index, info.param.what); });

// --- Signatures ---

const std::string package_types = "http://schemas.openxmlformats.org/package/2006/relationships/";
const std::vector<std::string> signature_entries = {"_xmlsignatures/origin.sigs",
                                                    "_xmlsignatures/_rels/origin.sigs.rels",
                                                    "_xmlsignatures/sig1.xml"};

void write_signed_package(const fs::path& path) {
    write_package(
        path, heading("A") + test::para("a") + heading("B") + test::para("b"), "",
        {{"_xmlsignatures/origin.sigs", ""},
         {"_xmlsignatures/_rels/origin.sigs.rels",
          relationships(
              relationship("rIdS1", package_types + "digital-signature/signature", "sig1.xml"))},
         {"_xmlsignatures/sig1.xml", "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"/>"}},
        relationship("rIdSig", package_types + "digital-signature/origin",
                     "_xmlsignatures/origin.sigs"),
        "<Default Extension=\"sigs\" "
        "ContentType=\"application/vnd.openxmlformats-package.digital-signature-origin\"/>"
        "<Override PartName=\"/_xmlsignatures/sig1.xml\" ContentType=\"application/"
        "vnd.openxmlformats-package.digital-signature-xmlsignature+xml\"/>");
}

TEST(standalone_package, a_signed_sources_parts_hold_no_signature_standing_alone) {
    temp_dir dir;
    write_signed_package(dir / "in.docx");
    const auto parts = split(dir / "in.docx", dir / "out", true);
    ASSERT_EQ(parts.size(), 2u);
    for (const auto& part : parts) {
        for (const auto& [name, _] : test::read_zip(part)) {
            EXPECT_FALSE(name.starts_with("_xmlsignatures/")) << part << ": " << name;
        }
        const std::string root = read_entry(part, "_rels/.rels");
        EXPECT_EQ(root.find("digital-signature"), std::string::npos) << root;
        EXPECT_NE(root.find("officeDocument"), std::string::npos) << root;
        const std::string types = read_entry(part, "[Content_Types].xml");
        EXPECT_EQ(types.find("/_xmlsignatures/"), std::string::npos) << types;
        EXPECT_TRUE(test::is_whole_package(part));
    }
}

TEST(standalone_package, a_signed_sources_parts_keep_its_signature_pieces_as_they_are_by_default) {
    temp_dir dir;
    write_signed_package(dir / "in.docx");
    const auto parts = split(dir / "in.docx", dir / "out", false);
    ASSERT_EQ(parts.size(), 2u);
    for (const auto& part : parts) {
        for (const char* name : {"_rels/.rels", "[Content_Types].xml"}) {
            EXPECT_EQ(test::read_raw_entry(part, name), test::read_raw_entry(dir / "in.docx", name))
                << part << ": " << name;
        }
        for (const auto& name : signature_entries) {
            EXPECT_EQ(test::read_raw_entry(part, name), test::read_raw_entry(dir / "in.docx", name))
                << part << ": " << name;
        }
    }
}

// --- External targets beside the source ---

const std::string header_part =
    "<w:hdr xmlns:w=\"" + std::string(test::w_ns) +
    "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<w:p><w:hyperlink r:id=\"rIdH\"><w:r><w:t>notes</w:t></w:r></w:hyperlink></w:p></w:hdr>";

// A source in `folder` whose first part holds a sub-document beside it, a hyperlink to the web
// and one to a bookmark of the second part, and whose header (in both parts) links to a file
// beside it.
fs::path write_linked_source(const fs::path& folder) {
    fs::create_directories(folder);
    const fs::path source = folder / "report.docx";
    write_package(
        source,
        test::para("A", "Heading1") +
            "<w:p><w:subDoc r:id=\"rIdSub\"/></w:p>"
            "<w:p><w:hyperlink r:id=\"rIdWeb\"><w:r><w:t>web</w:t></w:r></w:hyperlink>"
            "<w:hyperlink w:anchor=\"b\"><w:r><w:t>to B</w:t></w:r></w:hyperlink></w:p>"
            "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr><w:bookmarkStart w:id=\"1\" "
            "w:name=\"b\"/><w:r><w:t>B</w:t></w:r><w:bookmarkEnd w:id=\"1\"/></w:p>"
            "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdHdr\"/></w:sectPr>",
        relationship("rIdSub", "subDocument", "chapters/ch 1.docx", true) +
            relationship("rIdWeb", "hyperlink", "https://example.com/", true) +
            relationship("rIdHdr", "header", "header1.xml"),
        {{"word/header1.xml", header_part},
         {"word/_rels/header1.xml.rels",
          relationships(relationship("rIdH", "hyperlink", "notes\\h.docx", true))}});
    return source;
}

// The target of the relationship `id` in the relationships part `rels`.
std::string target_of(const std::string& rels, const std::string& id) {
    const auto at = rels.find("Id=\"" + id + "\"");
    if (at == std::string::npos) return "(none)";
    const auto from = rels.find("Target=\"", at) + 8;
    return rels.substr(from, rels.find('"', from) - from);
}

TEST(standalone_package, external_targets_beside_the_source_resolve_from_the_parts_folder) {
    temp_dir dir;
    const fs::path source = write_linked_source(dir / "docs");
    const auto parts = split(source, dir / "out" / "book", true);
    ASSERT_EQ(parts.size(), 2u);
    const std::string first = read_entry(parts[0], "word/_rels/document.xml.rels");
    EXPECT_EQ(target_of(first, "rIdSub"), "../../docs/chapters/ch 1.docx") << first;
    EXPECT_EQ(target_of(first, "rIdWeb"), "https://example.com/") << first;
    EXPECT_EQ(target_of(first, "rIdPart1"), parts[1].filename().string()) << first;
    for (const auto& part : parts) {
        const std::string header = read_entry(part, "word/_rels/header1.xml.rels");
        EXPECT_EQ(target_of(header, "rIdH"), "../../docs/notes/h.docx") << part;
        EXPECT_TRUE(test::is_whole_package(part));
    }
}

// A note that links to a file beside the source and to a bookmark of another part: its
// relationships are given the link to that part's file after the one given anew.
TEST(standalone_package, a_notes_link_beside_the_source_and_its_link_into_another_part_both_hold) {
    temp_dir dir;
    fs::create_directories(dir / "docs");
    const std::string w = test::w_ns;
    write_package(
        dir / "docs" / "report.docx",
        test::para("A", "Heading1") +
            "<w:p><w:r><w:footnoteReference w:id=\"1\"/></w:r></w:p>"
            "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr><w:bookmarkStart w:id=\"1\" "
            "w:name=\"b\"/><w:r><w:t>B</w:t></w:r><w:bookmarkEnd w:id=\"1\"/></w:p>",
        relationship("rIdFn", "footnotes", "footnotes.xml"),
        {{"word/footnotes.xml",
          "<w:footnotes xmlns:w=\"" + w +
              "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
              "relationships\"><w:footnote w:id=\"1\"><w:p><w:hyperlink r:id=\"rIdF\"><w:r>"
              "<w:t>file</w:t></w:r></w:hyperlink><w:hyperlink w:anchor=\"b\"><w:r><w:t>B</w:t>"
              "</w:r></w:hyperlink></w:p></w:footnote></w:footnotes>"},
         {"word/_rels/footnotes.xml.rels",
          relationships(relationship("rIdF", "hyperlink", "notes/f.docx", true))}});
    const auto parts = split(dir / "docs" / "report.docx", dir / "out", true);
    ASSERT_EQ(parts.size(), 2u);
    const std::string rels = read_entry(parts[0], "word/_rels/footnotes.xml.rels");
    EXPECT_EQ(target_of(rels, "rIdF"), "../docs/notes/f.docx") << rels;
    EXPECT_EQ(target_of(rels, "rIdPart1"), parts[1].filename().string()) << rels;
    const std::string notes = read_entry(parts[0], "word/footnotes.xml");
    EXPECT_NE(notes.find("r:id=\"rIdPart1\""), std::string::npos) << notes;
}

TEST(standalone_package, external_targets_stay_in_the_sources_folder_and_without_standing_alone) {
    temp_dir dir;
    const fs::path source = write_linked_source(dir / "docs");
    // Beside the source, they lead where they led.
    const auto beside = split(source, dir / "docs", true);
    ASSERT_EQ(beside.size(), 3u);  // the source is there too
    for (const auto& part : beside) {
        if (part == source) continue;
        EXPECT_EQ(target_of(read_entry(part, "word/_rels/header1.xml.rels"), "rIdH"),
                  "notes\\h.docx");
    }
    EXPECT_EQ(target_of(read_entry(beside[0], "word/_rels/document.xml.rels"), "rIdSub"),
              "chapters/ch 1.docx");
    // A part that does not stand alone is the source with only its body changed.
    for (const auto& part : split(source, dir / "out", false)) {
        for (const char* name : {"word/_rels/document.xml.rels", "word/_rels/header1.xml.rels"}) {
            EXPECT_EQ(test::read_raw_entry(part, name), test::read_raw_entry(source, name))
                << part << ": " << name;
        }
    }
}

}  // namespace
}  // namespace quirelane::engine
