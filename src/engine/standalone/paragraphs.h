#pragma once

#include <libxml/tree.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/xml/child_stream.h"
#include "engine/standalone/body_walk.h"

namespace quirelane::engine::standalone {

// A paragraph's own properties that its number and heading level come from. A paragraph
// holding one twice (two w:pStyle, two w:numId) takes the last, as readers do.
struct paragraph_properties {
    std::string style;
    std::optional<std::string> num_id;
    std::optional<int> level;
    std::optional<int> outline_level;  // its own w:outlineLvl
};

// Reads paragraphs' own properties (their first w:pPr) as the first pass streams them, and
// tells each paragraph once they are known: at its first child other than w:pPr, else at the
// end of its w:pPr or of the paragraph itself.
class paragraph_reader {
  public:
    using decided = std::function<void(const paragraph_properties&, const walk_step&)>;
    explicit paragraph_reader(decided on_decided) : on_decided_(std::move(on_decided)) {}

    // Every element of the main namespace `ns`, at its start and its end.
    void start(int depth, std::string_view local_name, std::string_view ns,
               const document::sax_attributes& attributes, const walk_step& step);
    void end(int depth, std::string_view local_name);

  private:
    struct open_paragraph {
        int depth = 0;
        walk_step step;
        bool decided = false;
        bool in_properties = false;
        bool in_numbering = false;
        paragraph_properties properties;
    };
    void decide(open_paragraph& p);

    decided on_decided_;
    std::vector<open_paragraph> open_;  // innermost last
};

// A paragraph's own properties read from its tree, with the elements they came from: its
// first w:pPr, the last w:numPr in it, and the w:numId and w:ilvl with a value that give the
// paragraph's list and level.
struct paragraph_properties_in_tree {
    paragraph_properties properties;
    xmlNode* properties_element = nullptr;
    xmlNode* numbering_element = nullptr;
    xmlNode* id_element = nullptr;
    xmlNode* level_element = nullptr;
};
paragraph_properties_in_tree read_paragraph_properties(xmlNode* paragraph, const std::string& ns);

}  // namespace quirelane::engine::standalone
