#pragma once

#include <libxml/tree.h>

#include <cstddef>
#include <memory>
#include <string>

#include "document/wordml/wordml_package.h"
#include "engine/standalone/run_changes.h"

namespace quirelane::engine::standalone {

// Makes the changes of a standalone plan in the second pass, rule by rule, element by element
// as the elements are built; see child_text_sink.
class editor {
  public:
    editor(const standalone::run_changes& plan, std::string main_namespace,
           const document::wordml_package& package);
    ~editor();

    // The part whose elements come next, from 0.
    void begin_part(std::size_t part);

    void element_started(xmlNode* element);
    // False when the element is left out.
    bool element_ended(xmlNode* element);

    // Whether the plan leaves body element `element` as it stands, so that it may be copied
    // unbuilt: no rule edits it, and no complex field open in an element built before it
    // (`after_built`: the one before was built) goes on into it.
    bool leaves(std::size_t element, bool after_built) const;
    // Body element `element` of the part goes unbuilt, as it stands in the source.
    void copied(std::size_t element);

  private:
    struct state;
    std::unique_ptr<state> state_;
};

}  // namespace quirelane::engine::standalone
