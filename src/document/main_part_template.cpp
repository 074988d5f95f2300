/*
 * Serialises a document tree once with a marker comment standing in for the body's children, then
 * cuts the text at the marker into a head and a tail. Rendering writes the head, dumps the given
 * nodes through a libxml output buffer and adds the tail. The tree is held by plain pointer and
 * changed during construction, so the document must outlive the template and nothing else may use
 * its tree while one is made.
 */
#include "document/main_part_template.h"

#include <libxml/xmlsave.h>

#include <vector>

#include "document/error.h"
#include "document/xml_names.h"

namespace quirelane::document {
namespace {

constexpr std::string_view marker = "quirelane body content 5f0c2a9e";

int append_to_string(void* context, const char* buffer, int len) {
    static_cast<std::string*>(context)->append(buffer, static_cast<std::size_t>(len));
    return len;
}

// Takes the body's children out of the tree and puts them back in order when it ends.
class detached_children {
public:
    explicit detached_children(xmlNode* body) : body_(body) {
        // Collected before the first unlink, since xmlUnlinkNode clears the next pointer this loop
        // follows.
        for (xmlNode* n = body->children; n; n = n->next) children_.push_back(n);
        for (xmlNode* n : children_) xmlUnlinkNode(n);
    }
    ~detached_children() {
        for (xmlNode* n : children_) {
            // xmlAddChild would merge adjacent text nodes; link by hand to keep every node.
            n->parent = body_;
            n->prev = body_->last;
            n->next = nullptr;
            if (body_->last) body_->last->next = n; else body_->children = n;
            body_->last = n;
        }
    }
    detached_children(const detached_children&) = delete;
    detached_children& operator=(const detached_children&) = delete;

private:
    xmlNode* body_;
    std::vector<xmlNode*> children_;
};

}  // namespace

main_part_template::main_part_template(const wordml_document& doc) : tree_(doc.tree()) {
    std::string text;
    {
        detached_children detached(doc.body());
        xmlNode* mark = xmlNewDocComment(tree_, as_xml(std::string(marker).c_str()));
        if (!mark) throw error("out of memory serialising " + doc.main_part().name);
        // With the children detached the mark is the body's only child, so the body gets a start
        // and an end tag even when the source's body is empty.
        xmlAddChild(doc.body(), mark);
        xmlChar* mem = nullptr;
        int size = 0;
        xmlDocDumpMemoryEnc(tree_, &mem, &size, "UTF-8");
        // Taken out before the result is checked, so that a throw leaves no mark behind in the
        // tree.
        xmlUnlinkNode(mark);
        xmlFreeNode(mark);
        if (!mem) throw error("cannot serialise " + doc.main_part().name);
        xml_char_ptr owned(mem);
        text.assign(reinterpret_cast<const char*>(mem), static_cast<std::size_t>(size));
    }
    const std::string comment = "<!--" + std::string(marker) + "-->";
    const auto at = text.find(comment);
    // A second match, for instance a source comment with the same text, would make the cut
    // ambiguous, so it is refused as well.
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

std::string main_part_template::render(std::span<xmlNode* const> body_children) const {
    std::string out = before_body_content_;
    xmlOutputBuffer* buffer = xmlOutputBufferCreateIO(append_to_string, nullptr, &out, nullptr);
    if (!buffer) throw error("out of memory serialising the main part");
    for (xmlNode* n : body_children) {
        xmlNodeDumpOutput(buffer, tree_, n, 0, 0, "UTF-8");
    }
    // Closing flushes what the buffer still holds into `out` and frees it, so the tail can be
    // appended only afterwards.
    if (xmlOutputBufferClose(buffer) < 0) throw error("cannot serialise the main part");
    out += after_body_content_;
    return out;
}

}  // namespace quirelane::document
