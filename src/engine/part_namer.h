#pragma once

#include <unicode/regex.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/xml/child_stream.h"
#include "engine/part_naming.h"
#include "engine/run_survey.h"
#include "engine/title_builder.h"
#include "engine/visible_text.h"

namespace quirelane::engine {

// Finds the names a run's parts take by a part_naming, in the first pass beside the plan. It
// observes the body after the plan's own observer, so that the part an element belongs to is
// known when the element ends: the plan's last part.
class part_namer final : public document::child_observer {
  public:
    // `plan` is the plan being read; `naming` must outlive the namer.
    part_namer(const part_naming& naming, const body_survey& plan);
    ~part_namer() override;

    void parent_started(std::string_view ns) override;
    void start(int depth, std::string_view local_name, std::string_view ns,
               const document::sax_attributes& attributes) override;
    void end(int depth, std::string_view local_name, std::string_view ns) override;
    void text(int depth, std::string_view text) override;

    // Gives the plan's parts their names, with the extension of the source's kind; when names
    // were given for another number of parts (see name_count_error), none.
    void name(body_survey& plan, std::string_view extension) const;

  private:
    void add(std::string_view shown);

    const part_naming& naming_;
    const body_survey& plan_;
    std::unique_ptr<icu::RegexPattern> pattern_;
    std::string ns_;
    std::optional<visible_text> visible_;
    // The element's shown text, for the pattern, up to a bound.
    std::string shown_;
    // Its shown text as a name, for a paragraph.
    std::optional<title_builder> title_;
    // By part: the name its shown text gives, and its first match.
    std::vector<std::optional<std::string>> titles_;
    std::vector<std::optional<std::string>> matches_;
};

}  // namespace quirelane::engine
