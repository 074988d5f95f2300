#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "document/wordml/styles.h"
#include "engine/standalone/rule.h"

namespace quirelane::engine::standalone {

// Captions: the first sequence field (SEQ) of each identifier in a part starts at the number
// it shows in the source, by a reset switch, unless a reader numbers it so anyway: it has a
// reset of its own, or it starts again after a heading in the part (\s N).
class caption_census final : public census_rule {
  public:
    explicit caption_census(const std::vector<document::style>& styles);
    void paragraph(const met_paragraph& p) override;
    void field(const met_field& f) override;
    void decide_changes(const part_layout& layout, standalone::run_changes& plan) override;

  private:
    std::map<std::string, int, std::less<>> heading_levels_;  // by style id, "" the default's
    // For each heading level N (index N - 1): how many headings of level N or higher have
    // been met, and the body element of the last.
    std::array<std::size_t, 9> headings_met_{};
    std::array<std::size_t, 9> last_heading_element_{};

    struct count {
        int value = 0;
        std::size_t headings_met = 0;  // at its last field, of the level that field starts after
    };
    std::map<std::string, count> counts_;  // by identifier
    struct sequence {
        std::size_t field = 0;  // its ordinal
        std::size_t element = 0;
        std::string identifier;
        int value = 0;
        bool keeps_its_reset = false;
        // The body element of the heading the number started again after, if any.
        std::optional<std::size_t> started_after;
    };
    std::vector<sequence> sequences_;
};

class caption_editor final : public element_rule {
  public:
    caption_editor(const standalone::run_changes& plan, std::string ns)
        : plan_(plan), ns_(std::move(ns)) {}
    void started(const built_element& e) override;
    void instruction_done(const open_field& f, xmlNode* run) override;

  private:
    const standalone::run_changes& plan_;
    std::string ns_;
};

}  // namespace quirelane::engine::standalone
