// The package's parts by name, their relationships and content types, as the reader and the
// pruner both read them.

#include "document/wordml/package_manifest.h"

#include <gtest/gtest.h>

#include "document/error.h"
#include "document/wordml/wordml_package.h"
#include "support/case_names.h"
#include "support/test_package.h"

namespace quirelane::document {
namespace {

// Tests how a package's relationships and content types are read, from the kind behind a type URI
// up to opening a whole document. Packages are built as strings: relationship() makes one element,
// rels() wraps such elements in a root, and `opened` writes the entries to a zip, opens it and
// builds the manifest over it. Targets are compared as entry indexes, which opened::node looks up
// by name. Several tests ask for the same part twice, because a second request must return the
// object of the first.
const std::string rel_ns = "http://schemas.openxmlformats.org/package/2006/relationships";
const std::string office = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
// Only officeDocument is tried under both this prefix and `office`; the cases below use one of the
// two for the other kinds.
const std::string strict = "http://purl.oclc.org/ooxml/officeDocument/relationships/";
const std::string microsoft = "http://schemas.microsoft.com/office/";

// --- Relationship kinds ---

struct kind_case {
    std::string type;
    relationship_kind kind;
};
// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of
// kind_case. A failing case is then shown by its type rather than as raw bytes.
void PrintTo(const kind_case& c, std::ostream* out) { *out << c.type; }

class relationship_kinds : public ::testing::TestWithParam<kind_case> {};

TEST_P(relationship_kinds, come_from_the_type) {
    EXPECT_EQ(kind_of(GetParam().type), GetParam().kind);
}

INSTANTIATE_TEST_SUITE_P(
    cases, relationship_kinds,
    ::testing::Values(
        kind_case{office + "officeDocument", relationship_kind::office_document},
        kind_case{strict + "officeDocument", relationship_kind::office_document},
        kind_case{office + "styles", relationship_kind::styles},
        kind_case{strict + "numbering", relationship_kind::numbering},
        kind_case{office + "settings", relationship_kind::settings},
        kind_case{strict + "header", relationship_kind::header_footer},
        kind_case{office + "footer", relationship_kind::header_footer},
        kind_case{office + "footnotes", relationship_kind::footnotes},
        kind_case{strict + "endnotes", relationship_kind::endnotes},
        kind_case{office + "comments", relationship_kind::comments},
        kind_case{microsoft + "2011/relationships/commentsExtended",
                  relationship_kind::comments_extended},
        kind_case{microsoft + "2016/09/relationships/commentsIds", relationship_kind::comments_ids},
        kind_case{microsoft + "2018/08/relationships/commentsExtensible",
                  relationship_kind::comments_extensible},
        kind_case{microsoft + "2011/relationships/people", relationship_kind::people},
        kind_case{office + "image", relationship_kind::named_by_id},
        kind_case{microsoft + "2007/relationships/hdphoto", relationship_kind::named_by_id},
        kind_case{microsoft + "2014/relationships/chartEx", relationship_kind::named_by_id},
        kind_case{rel_ns + "/digital-signature/origin", relationship_kind::signature_origin},
        // The signatures the origin relates are reached through it, and are nothing of their own.
        kind_case{rel_ns + "/digital-signature/signature", relationship_kind::other},
        // The main document, styles, numbering and settings only by their own types.
        kind_case{microsoft + "2006/relationships/officeDocument", relationship_kind::other},
        kind_case{microsoft + "2006/relationships/styles", relationship_kind::other},
        kind_case{microsoft + "2006/relationships/settings", relationship_kind::other},
        kind_case{microsoft + "2007/relationships/stylesWithEffects", relationship_kind::other},
        kind_case{office + "theme", relationship_kind::other},
        kind_case{office + "sub/styles", relationship_kind::other},
        kind_case{"http://example.com/relationships/image", relationship_kind::other},
        kind_case{"", relationship_kind::other}),
    [](const auto& info) { return test::case_name(info.index, info.param.type); });

// --- Reading a package ---

std::string rels(const std::string& children, const std::string& root = "Relationships") {
    // The namespace is declared as the default on the root, so the unprefixed children passed in
    // belong to it as well. Passing another root keeps the namespace and changes only the
    // element's name.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<" + root + " xmlns=\"" +
           rel_ns + "\">" + children + "</" + root + ">";
}

std::string relationship(const std::string& id, const std::string& type, const std::string& target,
                         bool external = false) {
    // The values are pasted in unescaped, so callers must pass text that is already valid inside
    // an attribute.
    return "<Relationship Id=\"" + id + "\" Type=\"" + type + "\" Target=\"" + target + "\"" +
           (external ? " TargetMode=\"External\"" : "") + "/>";
}

// The order of the members matters: they are initialised as declared, so dir exists when write()
// puts the zip into it, and package exists when manifest is built from it. They are destroyed in
// reverse.
struct opened {
    test::temp_dir dir;
    zip_package package;
    package_manifest manifest;

    explicit opened(const test::zip_entries& entries)
        : package(write(entries, dir)), manifest(package) {}

    // Static because it runs in the initialiser list, before package and manifest exist; it needs
    // only dir, which is already built.
    static zip_package write(const test::zip_entries& entries, const test::temp_dir& dir) {
        test::write_zip(dir / "p.docx", entries);
        return zip_package::open(dir / "p.docx");
    }
    // The name must be an entry of the package, since the result of find is dereferenced at once.
    std::size_t node(const std::string& name) const { return package.find(name)->index; }
};

TEST(package_manifest, finds_parts_by_folded_and_decoded_names) {
    opened p({{"word/Document.xml", "<d/>"}, {"word/media/my image.png", "x"}});
    EXPECT_EQ(p.manifest.entry_named("WORD/document.XML"), p.node("word/Document.xml"));
    EXPECT_EQ(p.manifest.entry_named("word/media/my%20image.png"),
              p.node("word/media/my image.png"));
    // "%2i" is no escape, as "i" is not a hexadecimal digit, so the name matches nothing instead
    // of being decoded halfway.
    EXPECT_EQ(p.manifest.entry_named("word/media/my%2image.png"), std::nullopt);
    EXPECT_EQ(p.manifest.entry_named(""), std::nullopt);
    // The package itself owns relationships too, those of _rels/.rels. Its node has the empty
    // name, which is no entry's name.
    EXPECT_EQ(p.manifest.name_of(p.manifest.package_node()), "");
}

TEST(package_manifest, reads_a_parts_relationships_in_their_order) {
    opened p({
        {"word/document.xml", "<d/>"},
        {"word/_rels/document.xml.rels",
         rels(relationship("rId1", office + "styles", "styles.xml") + "<!-- a comment -->" +
              relationship("rId2", office + "hyperlink", "styles.xml", true) +
              relationship("rId3", office + "image", "../word/media/a%20b.png") +
              relationship("rId4", office + "image", "../../outside.png") +
              "<Other xmlns=\"urn:x\"/>" + relationship("rId5", office + "image", "gone.png"))},
        {"word/styles.xml", "<s/>"},
        {"word/media/a b.png", "x"},
    });
    const part_relationships& r = p.manifest.relationships(p.package, p.node("word/document.xml"));
    EXPECT_EQ(r.entry, p.node("word/_rels/document.xml.rels"));
    EXPECT_TRUE(r.root_is_relationships);
    EXPECT_FALSE(r.text);
    ASSERT_EQ(r.relationships.size(), 5u);
    // Positions count every child of the root, not only relationships: the comment takes 1 and the
    // foreign element 5, so rId2 is at 2 and rId5 at 6. Rendering the kept children by flag relies
    // on these positions.
    const std::vector<std::size_t> children = {0, 2, 3, 4, 6};
    // Three relationships have no target entry, each for its own reason: rId2 is external although
    // its target spells an existing part, rId4 climbs above the package root, and rId5 names a
    // part that is not there. rId3 leaves word/ and comes back, and its %20 is decoded.
    const std::vector<std::optional<zip_uint64_t>> targets = {
        p.node("word/styles.xml"), std::nullopt, p.node("word/media/a b.png"), std::nullopt,
        std::nullopt};
    for (std::size_t i = 0; i < r.relationships.size(); ++i) {
        EXPECT_EQ(r.relationships[i].id, "rId" + std::to_string(i + 1));
        EXPECT_EQ(r.relationships[i].child, children[i]) << i;
        EXPECT_EQ(r.relationships[i].target_entry, targets[i]) << i;
    }
    EXPECT_TRUE(r.relationships[1].external);
    EXPECT_EQ(r.relationships[1].kind, relationship_kind::named_by_id);
    EXPECT_EQ(r.first_of(relationship_kind::styles), &r.relationships[0]);
    EXPECT_EQ(r.first_of(relationship_kind::numbering), nullptr);
}

TEST(package_manifest, reads_each_relationships_part_once_and_its_text_when_asked) {
    opened p({{"_rels/.rels", rels(relationship("rId1", office + "officeDocument", "a.xml"))},
              {"a.xml", "<a/>"}});
    const part_relationships& first =
        p.manifest.relationships(p.package, p.manifest.package_node());
    const part_relationships& again =
        p.manifest.relationships(p.package, p.manifest.package_node());
    // Addresses are compared, not contents: the second request must hand back the object already
    // read.
    EXPECT_EQ(&first, &again);
    EXPECT_FALSE(again.text);
    const part_relationships& with_text =
        p.manifest.relationships(p.package, p.manifest.package_node(), true);
    ASSERT_TRUE(with_text.text);
    // render takes one flag for each child of the root. With the only child kept it must give back
    // the entry's bytes exactly, declaration included.
    EXPECT_EQ(with_text.text->render({true}), test::read_entry(p.dir / "p.docx", "_rels/.rels"));
    // A part without relationships has none, and no relationships part.
    const part_relationships& none = p.manifest.relationships(p.package, p.node("a.xml"), true);
    // A part without relationships yields an empty result, not an error, even when the text is
    // asked for.
    EXPECT_FALSE(none.entry);
    EXPECT_TRUE(none.relationships.empty());
}

TEST(package_manifest, lists_relationships_under_another_root_and_says_so) {
    opened p(
        {{"_rels/.rels", rels(relationship("rId1", office + "officeDocument", "a.xml"), "Wrong")},
         {"a.xml", "<a/>"}});
    const part_relationships& r = p.manifest.relationships(p.package, p.manifest.package_node());
    // A wrong root is reported through the flag and its children are still listed, so the caller
    // decides whether to refuse it.
    EXPECT_FALSE(r.root_is_relationships);
    ASSERT_EQ(r.relationships.size(), 1u);
    EXPECT_EQ(r.relationships[0].kind, relationship_kind::office_document);
}

TEST(package_manifest, refuses_a_damaged_relationships_part) {
    // Opening and building the manifest succeed with this broken part; the error comes only when
    // its relationships are asked for.
    opened p(test::zip_entries{{"_rels/.rels", "<Relationships"}});
    try {
        p.manifest.relationships(p.package, p.manifest.package_node());
        ADD_FAILURE() << "no error";
    } catch (const quirelane::error& e) {
        // The message must name the damaged part, which is why the error is caught here instead of
        // merely expected.
        EXPECT_NE(std::string(e.what()).find("_rels/.rels"), std::string::npos) << e.what();
    }
}

TEST(package_manifest, reads_the_content_types_child_by_child) {
    const std::string types =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Types "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/><!-- c -->"
        "<Override PartName=\"/Word/Document.xml\" ContentType=\"a/b\"/>"
        "<Override PartName=\"/word/gone.xml\" ContentType=\"a/b\"/></Types>";
    opened p({{"[Content_Types].xml", types}, {"word/document.xml", "<d/>"}});
    const content_types* t = p.manifest.types(p.package);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t, p.manifest.types(p.package));
    using kind = content_types::child_kind;
    ASSERT_EQ(t->children.size(), 4u);
    EXPECT_EQ(t->children[0].kind, kind::default_extension);
    EXPECT_EQ(t->children[0].name, "xml");
    EXPECT_EQ(t->children[1].kind, kind::other);
    EXPECT_EQ(t->children[2].kind, kind::override_part);
    EXPECT_EQ(t->children[2].name, "Word/Document.xml");
    // The name keeps the case it was written in and loses only its leading slash. The part is
    // still found, since the lookup folds case: "Word/Document.xml" leads to word/document.xml.
    EXPECT_EQ(t->children[2].part, p.node("word/document.xml"));
    EXPECT_EQ(t->children[3].part, std::nullopt);
    EXPECT_EQ(t->text.render({true, true, true, true}), types);
}

TEST(package_manifest, has_no_content_types_without_the_part_and_refuses_another_root) {
    opened none(test::zip_entries{{"word/document.xml", "<d/>"}});
    // A package without the part gives null, while a part with a foreign root is an error, so
    // callers must handle the two apart.
    EXPECT_EQ(none.manifest.types(none.package), nullptr);
    opened wrong(test::zip_entries{{"[Content_Types].xml", "<Other/>"}});
    try {
        wrong.manifest.types(wrong.package);
        ADD_FAILURE() << "no error";
    } catch (const quirelane::error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "damaged package: [Content_Types].xml names no content types");
    }
}

// --- The reader through the manifest ---

TEST(wordml_package_reading, keeps_the_relationships_it_read_for_the_pruner) {
    test::temp_dir dir;
    test::write_docx(dir / "in.docx", test::para("x"), {{"Normal", "Normal"}});
    wordml_package w = wordml_package::open(dir / "in.docx");
    ASSERT_NE(w.main_part, nullptr);
    const part_relationships& main = w.manifest.relationships(w.package, w.main_part->index, true);
    ASSERT_TRUE(main.text);
    // The counts agree because this part holds nothing but relationships; a comment between them
    // would add a child without a relationship.
    ASSERT_EQ(main.text->children.size(), main.relationships.size());
    EXPECT_EQ(main.text->children[0].find("<Relationship "), 0u) << main.text->children[0];
    EXPECT_EQ(w.styles.size(), 1u);
}

TEST(wordml_package_reading, finds_a_main_part_named_with_escapes) {
    test::temp_dir dir;
    test::write_zip(dir / "in.docx",
                    {{"[Content_Types].xml", "<Types/>"},
                     {"_rels/.rels",
                      rels(relationship("rId1", office + "officeDocument", "word/my%20doc.xml"))},
                     {"word/my doc.xml", test::main_part_xml(test::para("x"))}});
    // The temporary package lives until the end of the full expression, which is as long as
    // main_part is needed.
    EXPECT_EQ(wordml_package::open(dir / "in.docx").main_part->name, "word/my doc.xml");
}

}  // namespace
}  // namespace quirelane::document
