#pragma once

#include <libxml/tree.h>

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "document/wordml/numbering.h"
#include "document/wordml/wordml_package.h"
#include "document/xml/child_stream.h"
#include "document/xml/kept_elements.h"
#include "engine/run_plan.h"

namespace quirelane::engine {

// A list instance a part adds to its numbering part, so that its items show the numbers they
// show in the source: a copy of the instance `like` (its level formats kept) that starts each
// level at `starts`.
struct added_list {
    std::string num_id;
    std::string like;
    std::array<int, document::numbering_definitions::level_count> starts{};
};

// What a standalone run changes in each part, beyond its body's elements.
struct standalone_part {
    std::vector<added_list> lists;      // added to the numbering part
    std::optional<int> footnote_start;  // the first footnote's number, when it is not 1
    std::optional<int> endnote_start;
    // The section properties the part ends with (made continuous): those of its own last
    // section; null when the source has none.
    xmlNode* final_section = nullptr;
    // Whether the part's first section is its last, whose properties then carry the note
    // starts; else the first section break in the part carries them.
    bool one_section = true;
    // What the part's body (and the section properties it ends with) refers to.
    std::set<std::string> relationship_ids, footnote_ids, endnote_ids, comment_ids;
    // The links the part gains to the files of other parts: relationship id, file name.
    std::vector<std::pair<std::string, std::string>> links;
};

// What a standalone run learns in its first pass and gives each part: see standalone_census.
struct standalone_plan {
    std::vector<standalone_part> parts;
    // The section properties of the breaks that end a part, made continuous: copies that
    // outlive the main part's tree.
    document::kept_elements sections;
    // By numbered paragraph, in the order both passes meet them: the list instance it is
    // numbered in within its part, where that is not its own.
    std::vector<std::optional<std::string>> paragraph_lists;
    // By field, in the order both passes meet them: the value a caption sequence field starts
    // again at, given as its reset switch.
    std::map<std::size_t, int> sequence_resets;
    // The markers, in the order both passes meet them, that are left out.
    std::set<std::size_t> dropped_markers;
    // By hyperlink, in the order both passes meet them: the relationship that takes a link to a
    // bookmark in another part to that part's file.
    std::map<std::size_t, std::string> retargeted_links;
    // The fields, by their order, that refer to a bookmark in another part: each is replaced by
    // the result it showed in the source.
    std::set<std::size_t> replaced_fields;
};

// Reads, alongside the first pass, what making the parts stand alone needs: the number every
// list item, note and caption shows in the source, the section breaks, and where each marker's
// two ends stand.
class standalone_census final : public document::child_observer {
  public:
    explicit standalone_census(const document::wordml_package& package);
    ~standalone_census() override;

    void parent_started(std::string_view ns) override;
    void start(int depth, std::string_view local_name, std::string_view ns,
               const document::sax_attributes& attributes) override;
    void end(int depth, std::string_view local_name, std::string_view ns) override;
    void text(int depth, std::string_view text) override;

    // What the first pass builds alone for it: the section properties of section-ending
    // paragraphs standing in the body.
    bool capture(int depth, std::string_view local_name, std::string_view ns) const;
    void take_captured(document::xml_node_ptr element);
    // Given the body's own section properties, whole, while they are in the tree.
    void take_body_section(xmlNode* element);

    // The plan, once the first pass has read the whole body into `body`. The relationships a
    // part adds take ids other than `taken` (the source's own).
    standalone_plan plan(const body_plan& body, const std::set<std::string>& taken);

  private:
    struct state;
    std::unique_ptr<state> state_;
};

// Makes the changes of a standalone plan in the second pass, element by element, as the
// elements are built; see child_text_sink.
class standalone_editor {
  public:
    standalone_editor(const standalone_plan& plan, std::string main_namespace,
                      const document::wordml_package& package);
    ~standalone_editor();

    // The part whose elements come next, from 0.
    void begin_part(std::size_t part);

    void element_started(xmlNode* element);
    // False when the element is left out.
    bool element_ended(xmlNode* element);

  private:
    struct state;
    std::unique_ptr<state> state_;
};

// The text of the section properties a standalone part ends with, the note starts given to
// them when its first section is its last; empty when it has none.
std::string final_section_text(const standalone_part& part);

// The part of the package that a standalone part changes: its numbering part, with the lists
// it adds. Read once per run.
class standalone_parts {
  public:
    explicit standalone_parts(const document::wordml_package& package);
    ~standalone_parts();

    // The entries part `part` replaces, by entry name, with their new bytes.
    std::vector<std::pair<std::string, std::string>> replaced(const standalone_part& part) const;

  private:
    struct state;
    std::unique_ptr<state> state_;
};

}  // namespace quirelane::engine
