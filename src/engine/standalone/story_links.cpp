#include "engine/standalone/story_links.h"

#include <vector>

#include "document/c_handles.h"
#include "document/error.h"
#include "document/limits.h"
#include "document/package/entry_pipe.h"
#include "document/wordml/wordml_edit.h"
#include "document/xml/child_stream.h"
#include "document/xml/xml_names.h"
#include "document/xml/xml_walk.h"
#include "engine/standalone/fields.h"
#include "engine/standalone/link_edits.h"

namespace quirelane::engine::standalone {
namespace {

using document::as_view;
using document::is_element;

// The bookmark names a story's hyperlinks and field instructions give, as it streams.
class bookmark_scan final : public document::child_observer {
  public:
    // Each whole instruction is tried both as a reference and as a link. The callback holds this
    // object's address, so the scan must stay where it was made while it streams.
    explicit bookmark_scan(std::set<std::string>& names)
        : names_(names), fields_([this](std::string_view instruction, bool, const walk_step&) {
              if (auto name = referenced_bookmark(instruction)) names_.insert(std::move(*name));
              if (auto name = linked_bookmark(instruction)) names_.insert(std::move(*name));
          }) {}

    // The root's namespace is taken as the story's main one; elements of other namespaces are
    // ignored from then on.
    void parent_started(std::string_view ns) override { ns_ = std::string(ns); }
    void start(int depth, std::string_view local_name, std::string_view ns,
               const document::sax_attributes& attributes) override {
        if (ns != ns_) return;
        if (local_name == "hyperlink") {
            if (auto anchor = attributes.find("anchor", ns_)) names_.emplace(*anchor);
        }
        // The step is left empty, as the callback needs only the instruction and not where the
        // field stands.
        fields_.start(depth, local_name, attributes, ns_, {});
    }
    void end(int depth, std::string_view, std::string_view) override { fields_.end(depth); }
    void text(int depth, std::string_view text) override { fields_.text(depth, text); }

  private:
    std::set<std::string>& names_;
    std::string ns_;
    field_reader fields_;
};

// A complex field in a tree: its field characters and instruction text elements.
struct tree_field {
    // The nodes belong to the tree. The separate character stays null in a field that has no
    // result.
    xmlNode* begin = nullptr;
    std::vector<xmlNode*> instructions;
    std::string instruction;
    xmlNode* separate = nullptr;
    xmlNode* end = nullptr;
    bool instruction_done = false;
    bool nested = false;
};

}  // namespace

std::set<std::string> story_bookmarks(const document::zip_package& package,
                                      const document::zip_entry& entry, const stop_request& stop) {
    std::set<std::string> names;
    bookmark_scan scan(names);
    document::child_stream stream;
    stream.is_parent = document::is_root_element;
    // No element is built as a tree, so the observer alone sees the content and a large story
    // takes little memory.
    stream.build = [](std::string_view, std::string_view) { return false; };
    stream.observer = &scan;
    document::consume_while_inflating(
        package, entry, document::limits::max_parsed_part_bytes,
        [&](const document::piece_source& pieces) {
            document::parse_streaming_children(pieces, entry.name, stream);
        },
        stop);
    return names;
}

namespace {

// Points a hyperlink to a bookmark that went to another part at that part's file, through a
// relationship; whether it did.
bool point_hyperlink(xmlNode* hyperlink, const std::string& ns, const story_targets& targets) {
    const auto anchor = document::attribute(hyperlink, ns, "anchor");
    if (!anchor || document::has_relationship_attribute(hyperlink)) return false;
    const auto file = targets.file_of(*anchor);
    if (!file) return false;
    const auto relationship = targets.relationship_to(*file);
    if (!relationship) return false;
    point_to_relationship(hyperlink, ns, *relationship);
    return true;
}

// Reads a field character into the complex fields `open`; a field that ends moves to `done`.
void read_field_character(xmlNode* character, const std::string& ns, std::vector<tree_field>& open,
                          std::vector<tree_field>& done) {
    const std::string type = document::attribute(character, ns, "fldCharType").value_or("");
    if (type == "begin") {
        if (!open.empty() && !open.back().instruction_done) open.back().nested = true;
        open.emplace_back().begin = character;
    } else if (!open.empty()) {
        tree_field& f = open.back();
        f.instruction_done = true;
        if (type == "separate") f.separate = character;
        if (type == "end") {
            f.end = character;
            done.push_back(std::move(f));
            open.pop_back();
        }
    }
}

// A complex field whose bookmark went to another part: a reference keeps its result without
// the field around it, a link is given that part's file. Whether it changed.
bool edit_complex_field(const tree_field& f, const story_targets& targets) {
    if (f.nested) return false;
    if (auto bookmark = referenced_bookmark(f.instruction);
        bookmark && targets.file_of(*bookmark)) {
        // The result stays; the field around it goes.
        for (xmlNode* e : f.instructions) document::xml_node_ptr gone(e);
        for (xmlNode* e : {f.begin, f.separate, f.end}) {
            if (e) document::xml_node_ptr gone(e);
        }
        return true;
    }
    if (auto linked = linked_bookmark(f.instruction); linked && !f.instructions.empty()) {
        const auto file = targets.file_of(*linked);
        const auto retargeted = file ? instruction_to_file(f.instruction, *file) : std::nullopt;
        if (!retargeted) return false;
        set_instruction_text(f.instructions.front(), *retargeted);
        for (std::size_t i = 1; i < f.instructions.size(); ++i) {
            document::xml_node_ptr gone(f.instructions[i]);
        }
        return true;
    }
    return false;
}

// The same for a simple field (w:fldSimple), whose instruction is an attribute.
bool edit_simple_field(xmlNode* f, const std::string& ns, const story_targets& targets) {
    const std::string instruction = document::attribute(f, ns, "instr").value_or("");
    if (auto bookmark = referenced_bookmark(instruction); bookmark && targets.file_of(*bookmark)) {
        leave_result_before(f);
        document::xml_node_ptr gone(f);
        return true;
    }
    if (auto linked = linked_bookmark(instruction)) {
        const auto file = targets.file_of(*linked);
        const auto retargeted = file ? instruction_to_file(instruction, *file) : std::nullopt;
        if (!retargeted) return false;
        document::set_attribute(f, "instr", *retargeted);
        return true;
    }
    return false;
}

}  // namespace

bool edit_story(xmlDoc* story, const std::string& ns, const story_targets& targets) {
    xmlNode* root = xmlDocGetRootElement(story);
    if (!root) return false;
    // One walk points the hyperlinks and gathers the fields, which are edited after it.
    bool changed = false;
    std::vector<tree_field> open, done;
    std::vector<xmlNode*> simple;
    for (xmlNode* n = root; n; n = document::next_element(n, root)) {
        if (!n->ns || as_view(n->ns->href) != ns) continue;
        const std::string_view name = as_view(n->name);
        if (name == "hyperlink") {
            changed = point_hyperlink(n, ns, targets) || changed;
        } else if (name == "fldSimple") {
            simple.push_back(n);
        } else if (name == "fldChar") {
            read_field_character(n, ns, open, done);
        } else if (name == "instrText" && !open.empty() && !open.back().instruction_done) {
            open.back().instructions.push_back(n);
            const document::xml_char_ptr text(xmlNodeGetContent(n));
            if (text) open.back().instruction += as_view(text.get());
        }
    }
    for (const tree_field& f : done) changed = edit_complex_field(f, targets) || changed;
    for (xmlNode* f : simple) changed = edit_simple_field(f, ns, targets) || changed;
    return changed;
}

}  // namespace quirelane::engine::standalone
