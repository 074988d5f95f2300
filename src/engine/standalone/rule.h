#pragma once

#include <libxml/tree.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "document/xml/child_stream.h"
#include "engine/standalone/body_walk.h"
#include "engine/standalone/paragraphs.h"
#include "engine/standalone/part_layout.h"
#include "engine/standalone/run_changes.h"

namespace quirelane::engine::standalone {

// An element as the first pass meets it.
struct met_element {
    int depth = 0;  // 0 for a body element
    std::string_view local_name;
    std::string_view ns;
    std::string_view main_ns;  // the document's main namespace
    const document::sax_attributes& attributes;
    std::size_t body_element = 0;  // the body element it stands in
    walk_step step;

    bool main() const { return ns == main_ns; }
    // One of its attributes in the main namespace.
    std::optional<std::string_view> value(std::string_view name) const {
        return attributes.find(name, main_ns);
    }
};

// A paragraph whose own properties are known, as the first pass meets it.
struct met_paragraph {
    const paragraph_properties& properties;
    std::size_t body_element = 0;
    walk_step step;
};

// A field whose instruction is whole, as the first pass meets it.
struct met_field {
    std::string_view instruction;
    bool nested = false;  // another field begins inside its instruction
    std::size_t body_element = 0;
    walk_step step;  // of the w:fldSimple or the w:fldChar that begins it
};

// One rule of what a part needs to stand alone, as the first pass sees it: it observes the
// body, then plans what every part needs.
class census_rule {
  public:
    virtual ~census_rule() = default;
    virtual void element(const met_element&) {}
    virtual void paragraph(const met_paragraph&) {}
    virtual void field(const met_field&) {}
    virtual void decide_changes(const part_layout& layout, standalone::run_changes& plan) = 0;
};

// A complex field open in the second pass.
struct open_field {
    std::optional<std::size_t> ordinal;
    bool instruction_done = false;
};

// An element as the second pass builds it.
struct built_element {
    xmlNode* node = nullptr;
    std::string_view local_name;  // in the main namespace
    walk_step step;
    // The innermost complex field open, for its instruction text and field characters: the one
    // a w:fldChar begins, separates or ends.
    const open_field* field = nullptr;
};

// One rule of what a part needs to stand alone, as the second pass carries it out on the
// elements of the part's body, in the main namespace.
class element_rule {
  public:
    virtual ~element_rule() = default;
    virtual void begin_part(std::size_t) {}
    virtual void started(const built_element&) {}
    // False leaves the element out.
    virtual bool ended(const built_element&) { return true; }
    // A paragraph's own properties are whole in the tree (its other children may not be yet).
    virtual void paragraph(xmlNode*, const walk_step&) {}
    // A complex field's instruction has ended, at the field character in `run`.
    virtual void instruction_done(const open_field&, xmlNode*) {}
};

}  // namespace quirelane::engine::standalone
