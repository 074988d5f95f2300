#pragma once

#include <libxml/tree.h>

#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "document/error.h"
#include "document/wordml/wordml_package.h"
#include "document/xml/child_stream.h"
#include "engine/run_survey.h"
#include "engine/standalone/run_changes.h"

namespace quirelane::engine::standalone {

// Reads, alongside the first pass, what making the parts stand alone needs, rule by rule
// (lists, notes, captions, sections, markers, links, uses: see engine/standalone/): the number
// every list item, note and caption shows in the source, the section breaks, where each
// marker's two ends stand and what each element refers to.
class census final : public document::child_observer {
  public:
    // Reads the numbering part at once; throws quirelane::stopped once `stop` says so.
    explicit census(const document::wordml_package& package, const stop_request& stop = {});
    ~census() override;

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

    // What the first pass is to do for it.
    survey_extension extension();

    // The plan, once the first pass has read the whole body into `body`. The relationships a
    // part adds take ids other than `taken` (the source's own).
    standalone::run_changes decide_changes(const body_survey& body,
                                           const std::set<std::string>& taken);

  private:
    struct state;
    std::unique_ptr<state> state_;
};

}  // namespace quirelane::engine::standalone
