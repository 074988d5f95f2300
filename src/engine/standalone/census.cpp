#include "engine/standalone/census.h"

#include <optional>
#include <vector>

#include "document/wordml/styles.h"
#include "engine/standalone/body_walk.h"
#include "engine/standalone/captions.h"
#include "engine/standalone/fields.h"
#include "engine/standalone/links.h"
#include "engine/standalone/lists.h"
#include "engine/standalone/markers.h"
#include "engine/standalone/notes.h"
#include "engine/standalone/paragraphs.h"
#include "engine/standalone/sections.h"
#include "engine/standalone/uses.h"

namespace quirelane::engine::standalone {

struct census::state {
    state(const document::wordml_package& package, const stop_request& stop)
        : styles(package.styles),
          lists(std::make_shared<const numbering_source>(package, stop), styles),
          captions(styles),
          notes(package),
          paragraphs([this](const paragraph_properties& p, const walk_step& step) {
              const met_paragraph met{p, element(), step};
              for (census_rule* rule : rules) rule->paragraph(met);
          }),
          fields([this](std::string_view instruction, bool nested, const walk_step& step) {
              const met_field met{instruction, nested, element(), step};
              for (census_rule* rule : rules) rule->field(met);
          }) {}

    // The index from 0 of the latest body element. The count is unsigned and would wrap before the
    // first one has started, so nothing may ask for it earlier.
    std::size_t element() const { return elements - 1; }

    // The styles outlive the package, which the first pass takes over.
    std::vector<document::style> styles;
    section_census sections;
    list_census lists;
    caption_census captions;
    note_census notes;
    use_census uses;
    marker_census markers;
    link_census links;
    // In the order they plan: notes and uses need the sections planned, markers the uses.
    census_rule* const rules[7] = {&sections, &lists, &notes, &captions, &uses, &markers, &links};

    std::string ns;
    // Replaced in parent_started(), when the main namespace is known.
    body_walk walk{std::string()};
    paragraph_reader paragraphs;
    field_reader fields;
    std::size_t elements = 0;  // body elements started so far

    // What the second pass needs to copy elements past the rules: the walk's counts at the
    // current body element's start, and by body element, what it added to the counts and
    // whether a complex field (begun and not yet ended, as the second pass counts them) was
    // open at its start.
    walk_counts element_start{};
    walk_record walks;
    std::vector<bool> inside_field;
};

census::census(const document::wordml_package& package, const stop_request& stop)
    : state_(std::make_unique<state>(package, stop)) {}

census::~census() = default;

void census::parent_started(std::string_view ns) {
    state_->ns = std::string(ns);
    state_->walk = body_walk(state_->ns);
}

void census::start(int depth, std::string_view local_name, std::string_view ns,
                   const document::sax_attributes& attributes) {
    state& s = *state_;
    if (depth == 0) {
        ++s.elements;
        s.element_start = s.walk.counted();
        s.inside_field.push_back(s.fields.open_fields() > 0);
    }
    const std::optional<std::string_view> field_char_type =
        local_name == "fldChar" && ns == s.ns ? attributes.find("fldCharType", s.ns) : std::nullopt;
    const walk_step step = s.walk.start(local_name, ns, field_char_type);
    if (ns == s.ns) {
        s.paragraphs.start(depth, local_name, s.ns, attributes, step);
        s.fields.start(depth, local_name, attributes, s.ns, step);
    }
    const met_element met{depth, local_name, ns, s.ns, attributes, s.element(), step};
    for (census_rule* rule : s.rules) rule->element(met);
}

void census::end(int depth, std::string_view local_name, std::string_view ns) {
    state& s = *state_;
    s.fields.end(depth);
    if (ns == s.ns) s.paragraphs.end(depth, local_name);
    s.walk.end();
    if (depth == 0) s.walks.add(s.element_start, s.walk.counted());
}

void census::text(int depth, std::string_view text) { state_->fields.text(depth, text); }

bool census::capture(int depth, std::string_view local_name, std::string_view ns) const {
    return state_->sections.capture(depth, local_name, ns);
}

void census::take_captured(document::xml_node_ptr element) { take_body_section(element.get()); }

void census::take_body_section(xmlNode* element) {
    state_->sections.take(element, state_->element(), state_->ns);
}

survey_extension census::extension() {
    survey_extension extension;
    extension.observer = this;
    extension.capture = [this](int depth, std::string_view local_name, std::string_view ns) {
        return capture(depth, local_name, ns);
    };
    extension.take_captured = [this](document::xml_node_ptr element) {
        take_captured(std::move(element));
    };
    extension.take_body_section = [this](xmlNode* element) { take_body_section(element); };
    return extension;
}

standalone::run_changes census::decide_changes(const body_survey& body,
                                               const std::set<std::string>& taken) {
    standalone::run_changes plan;
    plan.parts.resize(body.parts.size());
    if (body.parts.empty()) return plan;
    const part_layout layout{body, taken};
    plan.edited_elements.assign(body.total, false);
    for (census_rule* rule : state_->rules) rule->decide_changes(layout, plan);
    // An element a field stays open into is built with the one it began in, and the other way.
    std::vector<bool>& edited = plan.edited_elements;
    const std::vector<bool>& inside = state_->inside_field;
    const std::size_t n = std::min(edited.size(), inside.size());
    for (std::size_t e = 1; e < n; ++e) {
        if (inside[e] && edited[e - 1]) edited[e] = true;
    }
    for (std::size_t e = n; e-- > 1;) {
        if (inside[e] && edited[e]) edited[e - 1] = true;
    }
    plan.inside_field = std::move(state_->inside_field);
    plan.walks = std::move(state_->walks);
    return plan;
}

}  // namespace quirelane::engine::standalone
