#include "document/xml/part_text.h"

#include <libxml/xmlsave.h>

#include "document/c_handles.h"
#include "document/xml/element_serialiser.h"
#include "document/xml/xml_names.h"

namespace quirelane::document {
namespace {

// Stands for the root's children while the rest of the part is serialised.
constexpr std::string_view marker = "quirelane kept children 8d41c7b2";

// A marker that `text` does not hold: one of its first text.size() + 1 variants is not in it.
std::string marker_not_in(std::string_view text) {
    for (std::size_t n = 0;; ++n) {
        std::string m(marker);
        if (n > 0) m += " " + std::to_string(n);
        if (text.find(m) == std::string_view::npos) return m;
    }
}

}  // namespace

std::string part_text::render(const std::vector<bool>& kept,
                              const std::vector<std::string>& extra) const {
    std::size_t size = before.size() + after.size();
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (kept[i]) size += children[i].size();
    }
    for (const auto& e : extra) size += e.size();
    std::string out;
    out.reserve(size);
    out += before;
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (kept[i]) out += children[i];
    }
    for (const auto& e : extra) out += e;
    out += after;
    return out;
}

std::optional<std::string> without_children(const part_text& text, const std::vector<bool>& kept) {
    for (bool k : kept) {
        if (!k) return text.render(kept);
    }
    return std::nullopt;
}

std::string serialised_document(xmlDoc* doc, const std::string& name) {
    xmlChar* mem = nullptr;
    int size = 0;
    xmlDocDumpMemoryEnc(doc, &mem, &size, "UTF-8");
    const xml_char_ptr owned(mem);
    if (!mem) throw error("cannot serialise " + name);
    std::string text(reinterpret_cast<const char*>(mem), static_cast<std::size_t>(size));
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

part_text split_at_root_children(xmlDoc* doc, const std::string& name) {
    xmlNode* root = xmlDocGetRootElement(doc);
    part_text part;
    if (root->ns && root->ns->prefix) part.root_prefix = std::string(as_view(root->ns->prefix));
    element_serialiser serialiser;
    for (xmlNode* c = root->children; c; c = c->next) {
        part.children.emplace_back(serialiser.serialise(doc, c));
    }
    while (root->children) {
        const xml_node_ptr gone(root->children);
    }
    // A comment or processing instruction around the root may hold the usual marker: then
    // another stands in.
    const std::string mark_text = marker_not_in(serialised_document(doc, name));
    const xml_node_ptr mark(made(xmlNewDocComment(doc, as_xml(mark_text.c_str())), name));
    xmlAddChild(root, mark.get());
    const std::string text = serialised_document(doc, name);
    const std::string comment = "<!--" + mark_text + "-->";
    const auto at = text.find(comment);
    if (at == std::string::npos || text.find(comment, at + 1) != std::string::npos) {
        throw error("cannot serialise " + name);
    }
    part.before = text.substr(0, at);
    part.after = text.substr(at + comment.size());
    return part;
}

xmlNode* new_root(xmlDoc* doc, const char* local_name, std::string_view ns,
                  const std::optional<std::string>& prefix, const std::string& name) {
    xmlNode* root = made(xmlNewDocNode(doc, nullptr, as_xml(local_name), nullptr), name);
    xmlDocSetRootElement(doc, root);
    xmlNs* bound = made(
        xmlNewNs(root, as_xml(std::string(ns).c_str()), prefix ? as_xml(prefix->c_str()) : nullptr),
        name);
    xmlSetNs(root, bound);
    return root;
}

}  // namespace quirelane::document
