#include "engine/standalone/editor.h"

#include <optional>
#include <string_view>
#include <vector>

#include "document/xml/xml_names.h"
#include "engine/standalone/body_walk.h"
#include "engine/standalone/captions.h"
#include "engine/standalone/links.h"
#include "engine/standalone/lists.h"
#include "engine/standalone/markers.h"
#include "engine/standalone/notes.h"
#include "engine/standalone/rule.h"
#include "engine/standalone/sections.h"

namespace quirelane::engine::standalone {

struct editor::state {
    state(const standalone::run_changes& plan, std::string namespace_uri,
          const document::wordml_package& package)
        : ns(std::move(namespace_uri)),
          walk(ns),
          plan(plan),
          lists(plan, ns, package.styles),
          captions(plan, ns),
          notes(plan, ns),
          sections(plan, ns),
          markers(plan),
          links(plan, ns) {}

    std::string ns;
    body_walk walk;
    const standalone::run_changes& plan;
    list_editor lists;
    caption_editor captions;
    note_editor notes;
    section_editor sections;
    marker_editor markers;
    link_editor links;
    element_rule* const rules[6] = {&lists, &captions, &notes, &sections, &markers, &links};

    // The places among the counted ones of the elements open now, innermost last.
    std::vector<walk_step> open;
    // The paragraphs open now whose own properties are not yet whole: they are at the first
    // child other than w:pPr, or at the end of w:pPr or of the paragraph.
    struct paragraph {
        xmlNode* node = nullptr;
        walk_step step;
        bool decided = false;
    };
    std::vector<paragraph> paragraphs;
    std::vector<open_field> fields;  // complex fields open now, innermost last

    bool main(const xmlNode* element) const {
        return element->ns && document::as_view(element->ns->href) == ns;
    }
    // Marked first and checked by the callers, so each paragraph reaches the rules once, whichever
    // of its three moments comes first.
    void decide(paragraph& p) {
        p.decided = true;
        for (element_rule* rule : rules) rule->paragraph(p.node, p.step);
    }
};

editor::editor(const standalone::run_changes& plan, std::string main_namespace,
               const document::wordml_package& package)
    : state_(std::make_unique<state>(plan, std::move(main_namespace), package)) {}

editor::~editor() = default;

void editor::begin_part(std::size_t part) {
    for (element_rule* rule : state_->rules) rule->begin_part(part);
}

bool editor::leaves(std::size_t element, bool after_built) const {
    const standalone::run_changes& plan = state_->plan;
    return element < plan.edited_elements.size() && element < plan.inside_field.size() &&
           !plan.edited_elements[element] && !(after_built && plan.inside_field[element]);
}

void editor::copied(std::size_t element) {
    state& s = *state_;
    s.walk.pass(s.plan.walks.added(element));
}

void editor::element_started(xmlNode* element) {
    state& s = *state_;
    const bool main = s.main(element);
    const std::string_view name = document::as_view(element->name);
    std::optional<std::string> field_char_type;
    if (main && name == "fldChar")
        field_char_type = document::attribute(element, s.ns, "fldCharType");
    const std::string_view ns = element->ns ? document::as_view(element->ns->href) : "";
    const walk_step step = s.walk.start(name, ns, field_char_type);
    s.open.push_back(step);
    if (!main) return;

    if (!s.paragraphs.empty()) {
        state::paragraph& p = s.paragraphs.back();
        if (element->parent == p.node && !p.decided && name != "pPr") s.decide(p);
    }
    if (name == "p") s.paragraphs.push_back({element, step, false});

    const open_field* field = s.fields.empty() ? nullptr : &s.fields.back();
    if (name == "fldChar") {
        if (field_char_type == "begin") {
            s.fields.push_back({step.ordinal, false});
            field = &s.fields.back();
        } else if (!s.fields.empty() && !s.fields.back().instruction_done) {
            s.fields.back().instruction_done = true;
            for (element_rule* rule : s.rules)
                rule->instruction_done(s.fields.back(), element->parent);
        }
    }
    const built_element built{element, name, step, field};
    for (element_rule* rule : s.rules) rule->started(built);
    if (name == "fldChar" && field_char_type == "end" && !s.fields.empty()) s.fields.pop_back();
}

bool editor::element_ended(xmlNode* element) {
    state& s = *state_;
    const walk_step step = s.open.empty() ? walk_step{} : s.open.back();
    if (!s.open.empty()) s.open.pop_back();
    s.walk.end();
    if (!s.main(element)) return true;
    const std::string_view name = document::as_view(element->name);
    if (!s.paragraphs.empty()) {
        state::paragraph& p = s.paragraphs.back();
        if (name == "pPr" && element->parent == p.node && !p.decided) s.decide(p);
        if (element == p.node) {
            if (!p.decided) s.decide(p);
            s.paragraphs.pop_back();
        }
    }
    const built_element built{element, name, step, s.fields.empty() ? nullptr : &s.fields.back()};
    bool keep = true;
    for (element_rule* rule : s.rules) keep = rule->ended(built) && keep;
    return keep;
}

}  // namespace quirelane::engine::standalone
