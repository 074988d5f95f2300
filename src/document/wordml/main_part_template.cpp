/*
 * Splits a serialised document once at the place where its body content belongs, so that render
 * only joins strings. The constructor puts a marker comment in the body, dumps the tree and cuts
 * the text at that comment; the two halves are all that is kept.
 */
#include "document/wordml/main_part_template.h"

#include <libxml/xmlsave.h>

#include "document/error.h"
#include "document/xml/xml_names.h"

namespace quirelane::document {
namespace {

constexpr std::string_view marker = "quirelane body content 5f0c2a9e";

}  // namespace

main_part_template::main_part_template(const wordml_document& doc) {
    std::string text;
    {
        const xml_node_ptr mark(xmlNewDocComment(doc.tree(), as_xml(std::string(marker).c_str())));
        if (!mark) throw error("out of memory serialising " + doc.main_part().name);
        // With a child in it the body is written as a start and an end tag instead of one empty
        // tag, so the first half ends with the body's start tag and the second begins with its end
        // tag.
        xmlAddChild(doc.body(), mark.get());
        xmlChar* mem = nullptr;
        int size = 0;
        xmlDocDumpMemoryEnc(doc.tree(), &mem, &size, "UTF-8");
        const xml_char_ptr owned(mem);
        if (!mem) throw error("cannot serialise " + doc.main_part().name);
        text.assign(reinterpret_cast<const char*>(mem), static_cast<std::size_t>(size));
    }
    const std::string comment = "<!--" + std::string(marker) + "-->";
    const auto at = text.find(comment);
    // The marker has to occur exactly once: a second match would leave the place of the cut
    // ambiguous.
    if (at == std::string::npos || text.find(comment, at + 1) != std::string::npos) {
        throw error("cannot serialise " + doc.main_part().name);
    }
    before_body_content_ = text.substr(0, at);
    after_body_content_ = text.substr(at + comment.size());
    // The serialiser ends the document with a line break that the source need not have.
    if (!after_body_content_.empty() && after_body_content_.back() == '\n') {
        after_body_content_.pop_back();
    }
}

std::string main_part_template::render(std::span<const std::string_view> body_content) const {
    std::size_t size = before_body_content_.size() + after_body_content_.size();
    for (std::string_view piece : body_content) size += piece.size();
    std::string out;
    out.reserve(size);
    out += before_body_content_;
    for (std::string_view piece : body_content) out += piece;
    out += after_body_content_;
    return out;
}

}  // namespace quirelane::document
