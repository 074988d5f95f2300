// Bytes as the main document part of an otherwise valid package, which a standalone split reads
// lists, notes and an image from, whose sub-document and hyperlink name files beside it and
// which is signed: list the styles and split.

#include <zip.h>

#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

#include "fuzz_common.h"

namespace {

const char* const content_types =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
    "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" "
    "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
    "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>";
const char* const package_rels =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
    "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
    "relationships/officeDocument\" Target=\"word/document.xml\"/>"
    "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/package/2006/"
    "relationships/digital-signature/origin\" Target=\"_xmlsignatures/origin.sigs\"/>"
    "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
    "relationships/extended-properties\" Target=\"docProps/app.xml\"/></Relationships>";
// Extended properties with an empty hyperlink base: the hyperlink beside the source is given
// anew like the sub-document.
const char* const app_properties =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Properties "
    "xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\">"
    "<HyperlinkBase></HyperlinkBase></Properties>";
// The signatures of a signed package, which a standalone part leaves out.
const char* const origin_rels =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
    "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/package/2006/"
    "relationships/digital-signature/signature\" Target=\"sig1.xml\"/></Relationships>";
const char* const main_rels =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
    "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
    "relationships/styles\" Target=\"styles.xml\"/>"
    "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
    "relationships/numbering\" Target=\"numbering.xml\"/>"
    "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
    "relationships/settings\" Target=\"settings.xml\"/>"
    "<Relationship Id=\"rId4\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
    "relationships/footnotes\" Target=\"footnotes.xml\"/>"
    "<Relationship Id=\"rId5\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
    "relationships/image\" Target=\"media/image1.png\"/>"
    "<Relationship Id=\"rId6\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
    "relationships/subDocument\" Target=\"chapters\\ch 1.docx#b\" TargetMode=\"External\"/>"
    "<Relationship Id=\"rId7\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
    "relationships/hyperlink\" Target=\"../shared/b.docx\" TargetMode=\"External\"/>"
    "<Relationship Id=\"rId8\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
    "relationships/header\" Target=\"header1.xml\"/></Relationships>";
// What a standalone split reads beside the main part: a sub-document and a hyperlink beside the
// source (rId6, rId7), lists (one numbered through the heading style, and a style based on it
// that starts a new page), note settings and notes, an image and a header (rId8) a part may or
// may not reach (a section inherits its header from the one before); a note links to a bookmark
// the body may hold in another part.
const char* const numbering =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:numbering "
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
    "<w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/>"
    "<w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"%1.\"/></w:lvl><w:lvl w:ilvl=\"1\">"
    "<w:start w:val=\"1\"/><w:lvlRestart w:val=\"0\"/><w:lvlText w:val=\"%1.%2\"/></w:lvl>"
    "</w:abstractNum><w:abstractNum w:abstractNumId=\"1\"><w:lvl w:ilvl=\"0\">"
    "<w:start w:val=\"3\"/><w:pStyle w:val=\"Heading1\"/></w:lvl></w:abstractNum>"
    "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>"
    "<w:num w:numId=\"2\"><w:abstractNumId w:val=\"1\"/></w:num>"
    "<w:num w:numId=\"3\"><w:abstractNumId w:val=\"0\"/><w:lvlOverride w:ilvl=\"0\">"
    "<w:startOverride w:val=\"1\"/></w:lvlOverride></w:num></w:numbering>";
const char* const settings =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:settings "
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
    "<w:footnotePr><w:numStart w:val=\"1\"/><w:footnote w:id=\"-1\"/><w:footnote w:id=\"0\"/>"
    "</w:footnotePr></w:settings>";
const char* const footnotes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:footnotes "
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
    "<w:footnote w:type=\"separator\" w:id=\"-1\"><w:p/></w:footnote>"
    "<w:footnote w:type=\"continuationSeparator\" w:id=\"0\"><w:p/></w:footnote>"
    "<w:footnote w:id=\"1\"><w:p><w:r><w:t>one</w:t></w:r></w:p></w:footnote>"
    "<w:footnote w:id=\"2\"><w:p><w:hyperlink w:anchor=\"b\"><w:r><w:t>two</w:t></w:r>"
    "</w:hyperlink><w:fldSimple w:instr=\" REF b \"><w:r><w:t>b</w:t></w:r></w:fldSimple>"
    "</w:p></w:footnote></w:footnotes>";
const char* const header =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:hdr "
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
    "<w:p><w:r><w:t>header</w:t></w:r></w:p></w:hdr>";
const char* const styles =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:styles "
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
    "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/>"
    "</w:style><w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/>"
    "<w:pPr><w:numPr><w:numId w:val=\"2\"/></w:numPr></w:pPr></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Chapter\"><w:name w:val=\"Chapter\"/>"
    "<w:basedOn w:val=\"Heading1\"/><w:pPr><w:pageBreakBefore/></w:pPr></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Sub\"><w:name w:val=\"Sub\"/>"
    "<w:basedOn w:val=\"Normal\"/><w:pPr><w:outlineLvl w:val=\"1\"/></w:pPr></w:style>"
    "</w:styles>";

void write_package(const std::filesystem::path& path, const std::string& main_part) {
    const std::vector<std::pair<const char*, std::string>> entries = {
        {"[Content_Types].xml", content_types},
        {"_rels/.rels", package_rels},
        {"word/_rels/document.xml.rels", main_rels},
        {"word/document.xml", main_part},
        {"word/styles.xml", styles},
        {"word/numbering.xml", numbering},
        {"word/settings.xml", settings},
        {"word/footnotes.xml", footnotes},
        {"word/media/image1.png", "not really a picture"},
        {"docProps/app.xml", app_properties},
        {"_xmlsignatures/origin.sigs", ""},
        {"_xmlsignatures/_rels/origin.sigs.rels", origin_rels},
        {"_xmlsignatures/sig1.xml", "<Signature/>"},
        {"word/header1.xml", header},
    };
    int code = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!z) throw std::runtime_error("zip_open failed");
    for (const auto& [name, bytes] : entries) {
        zip_source_t* src = zip_source_buffer(z, bytes.data(), bytes.size(), 0);
        if (zip_file_add(z, name, src, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(src);
            zip_discard(z);
            throw std::runtime_error("zip_file_add failed");
        }
    }
    if (zip_close(z) != 0) {
        zip_discard(z);
        throw std::runtime_error("zip_close failed");
    }
}

}  // namespace

// Exceptions from write_package are not caught, so a package that cannot be written ends the
// fuzzing run instead of passing as a tried input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quirelane::fuzz;
    // The package lies beside the out folder, not in it, because split_package reads it again for
    // each run and out is emptied after each one.
    const auto source = scratch() / "source.docx";
    write_package(source, std::string(reinterpret_cast<const char*>(data), size));
    split_package(source);
    return 0;
}
