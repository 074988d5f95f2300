#include "standalone_fixture.h"

#include <gtest/gtest.h>

#include <atomic>

#include "engine/split_run.h"

namespace quirelane::test::standalone {

// With an empty num_id the paragraph gets no numbering of its own, level is ignored, and numbering
// can come only from the style: "Heading1" still counts in list 1. The text goes in unescaped, so
// it must not contain characters such as & or <.
std::string item(const std::string& text, const std::string& style, const std::string& num_id,
                 int level) {
    std::string properties = "<w:pStyle w:val=\"" + style + "\"/>";
    if (!num_id.empty()) {
        properties += "<w:numPr><w:ilvl w:val=\"" + std::to_string(level) +
                      "\"/><w:numId w:val=\"" + num_id + "\"/></w:numPr>";
    }
    return "<w:p><w:pPr>" + properties + "</w:pPr><w:r><w:t>" + text + "</w:t></w:r></w:p>";
}

std::string plain(const std::string& text) {
    return "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>";
}

// Lists 2 and 3 share one definition, and list 3 restarts it: after two items of list 2, i) and
// ii), the first item of list 3 is i) again, where without the override it would go on with iii).
// In list 1 the second level shows both counters, such as 2.1.
const std::string numbering_part =
    "<w:numbering xmlns:w=\"" + w +
    "\">"
    "<w:abstractNum w:abstractNumId=\"0\">"
    "<w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/>"
    "<w:lvlText w:val=\"%1.\"/></w:lvl>"
    "<w:lvl w:ilvl=\"1\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/>"
    "<w:lvlText w:val=\"%1.%2\"/></w:lvl></w:abstractNum>"
    "<w:abstractNum w:abstractNumId=\"1\">"
    "<w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"lowerRoman\"/>"
    "<w:lvlText w:val=\"%1)\"/></w:lvl></w:abstractNum>"
    "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>"
    "<w:num w:numId=\"2\"><w:abstractNumId w:val=\"1\"/></w:num>"
    "<w:num w:numId=\"3\"><w:abstractNumId w:val=\"1\"/>"
    "<w:lvlOverride w:ilvl=\"0\"><w:startOverride w:val=\"1\"/></w:lvlOverride></w:num>"
    "</w:numbering>";

// The headings take list 1 from their styles. Heading1 names no level, which means level 0, and
// Heading2 names level 1. The List style has no numbering, so its paragraphs need a num_id.
const std::string styles_part =
    "<w:styles xmlns:w=\"" + w +
    "\">"
    "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\">"
    "<w:name w:val=\"Normal\"/></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/>"
    "<w:basedOn w:val=\"Normal\"/><w:pPr><w:numPr><w:numId w:val=\"1\"/></w:numPr></w:pPr>"
    "</w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Heading2\"><w:name w:val=\"heading 2\"/>"
    "<w:basedOn w:val=\"Normal\"/><w:pPr><w:numPr><w:ilvl w:val=\"1\"/><w:numId w:val=\"1\"/>"
    "</w:numPr></w:pPr></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"List\"><w:name w:val=\"List\"/></w:style>"
    "</w:styles>";

// Ids -1 and 0 are the two separator notes that footnotes_part() defines, so both places must keep
// the same ids.
const std::string settings_part =
    "<w:settings xmlns:w=\"" + w +
    "\"><w:footnotePr><w:footnote w:id=\"-1\"/><w:footnote w:id=\"0\"/></w:footnotePr>"
    "<w:compat/></w:settings>";

std::string footnotes_part(int notes) {
    std::string xml = "<w:footnotes xmlns:w=\"" + w +
                      "\"><w:footnote w:type=\"separator\" w:id=\"-1\"><w:p/></w:footnote>"
                      "<w:footnote w:type=\"continuationSeparator\" w:id=\"0\"><w:p/></w:footnote>";
    // Real notes start at 1 because the separators hold -1 and 0; with notes at 0 only the
    // separators remain.
    for (int i = 1; i <= notes; ++i) {
        xml += "<w:footnote w:id=\"" + std::to_string(i) + "\"><w:p><w:r><w:t>note " +
               std::to_string(i) + "</w:t></w:r></w:p></w:footnote>";
    }
    return xml + "</w:footnotes>";
}

// A non-empty footnotes text replaces the generated part, and notes is then ignored.
void write_document(const std::filesystem::path& path, const std::string& body, int notes,
                    const std::string& footnotes) {
    const std::string types =
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
        "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>";
    // Targets are relative to the folder of the part that owns the relationships: "styles.xml"
    // listed for word/document.xml means word/styles.xml, while the package's own list needs the
    // full "word/document.xml".
    const auto relationship = [](const std::string& id, const std::string& type,
                                 const std::string& target) {
        return "<Relationship Id=\"" + id +
               "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/" +
               type + "\" Target=\"" + target + "\"/>";
    };
    const std::string rels_open =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    test::write_zip(
        path,
        {{"[Content_Types].xml", types},
         {"_rels/.rels", rels_open + relationship("rId1", "officeDocument", "word/document.xml") +
                             "</Relationships>"},
         {"word/_rels/document.xml.rels", rels_open + relationship("rId1", "styles", "styles.xml") +
                                              relationship("rId2", "numbering", "numbering.xml") +
                                              relationship("rId3", "settings", "settings.xml") +
                                              relationship("rId4", "footnotes", "footnotes.xml") +
                                              "</Relationships>"},
         {"word/document.xml", test::main_part_xml(body)},
         {"word/styles.xml", styles_part},
         {"word/numbering.xml", numbering_part},
         {"word/settings.xml", settings_part},
         {"word/footnotes.xml", footnotes.empty() ? footnotes_part(notes) : footnotes}});
}

void write_document_with_headers(const std::filesystem::path& path, const std::string& body) {
    struct story {
        std::string id, kind, entry, text;
    };
    const std::vector<story> stories = {{"rIdH1", "header", "header1.xml", "Header one"},
                                        {"rIdH2", "header", "header2.xml", "Header two"},
                                        {"rIdH3", "header", "header3.xml", "First page header"},
                                        {"rIdF1", "footer", "footer1.xml", "Footer one"},
                                        {"rIdF2", "footer", "footer2.xml", "Even page footer"}};
    const std::string package_ns = "http://schemas.openxmlformats.org/package/2006/";
    const std::string office_ns = "http://schemas.openxmlformats.org/officeDocument/2006/";
    std::string types = "<Types xmlns=\"" + package_ns +
                        "content-types\"><Default Extension=\"rels\" ContentType=\"application/"
                        "vnd.openxmlformats-package.relationships+xml\"/>"
                        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                        "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
                        "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>";
    std::string relationships = "<Relationships xmlns=\"" + package_ns +
                                "relationships\"><Relationship Id=\"rId1\" Type=\"" + office_ns +
                                "relationships/styles\" Target=\"styles.xml\"/>";
    test::zip_entries entries;
    for (const story& s : stories) {
        types += "<Override PartName=\"/word/" + s.entry +
                 "\" ContentType=\"application/vnd.openxmlformats-officedocument."
                 "wordprocessingml." +
                 s.kind + "+xml\"/>";
        relationships += "<Relationship Id=\"" + s.id + "\" Type=\"" + office_ns +
                         "relationships/" + s.kind + "\" Target=\"" + s.entry + "\"/>";
        entries.push_back({"word/" + s.entry,
                           "<w:" + std::string(s.kind == "header" ? "hdr" : "ftr") + " xmlns:w=\"" +
                               w + "\"><w:p><w:r><w:t>" + s.text + "</w:t></w:r></w:p></w:" +
                               (s.kind == "header" ? "hdr" : "ftr") + ">"});
    }
    entries.push_back({"[Content_Types].xml", types + "</Types>"});
    entries.push_back({"_rels/.rels", "<Relationships xmlns=\"" + package_ns +
                                          "relationships\"><Relationship Id=\"rId1\" Type=\"" +
                                          office_ns +
                                          "relationships/officeDocument\" "
                                          "Target=\"word/document.xml\"/></Relationships>"});
    entries.push_back({"word/_rels/document.xml.rels", relationships + "</Relationships>"});
    entries.push_back({"word/document.xml", test::main_part_xml(body)});
    entries.push_back({"word/styles.xml", styles_part});
    test::write_zip(path, entries);
}

// The folder name holds both mode and style, such as "standalone Heading 1", so several splits of
// one document do not mix their parts.
std::vector<std::string> split(const temp_dir& dir, const std::string& style, bool standalone) {
    const auto out = dir / ((standalone ? "standalone " : "default ") + style);
    std::filesystem::create_directories(out);
    const std::atomic<bool> is_running{true};
    test::recording_receiver r;
    auto request = test::run_request(dir / "in.docx", style, out, is_running, r);
    request.standalone = standalone;
    run_process(request);
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value. After a failure the caller still gets the parts that were written.
    EXPECT_FALSE(r.failure) << *r.failure;
    std::vector<std::string> parts;
    for (const auto& name : file_names(out)) parts.push_back((out / name).string());
    return parts;
}

std::optional<std::string> split_standing_alone(const std::filesystem::path& in,
                                                const std::filesystem::path& out,
                                                const std::string& style,
                                                std::optional<document::break_kind> breaks) {
    std::filesystem::create_directories(out);
    const std::atomic<bool> is_running{true};
    test::recording_receiver r;
    auto request = test::run_request(in, style, out, is_running, r);
    request.standalone = true;
    request.breaks = breaks;
    run_process(request);
    return r.failure;
}

}  // namespace quirelane::test::standalone
