#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "document/wordml/numbering.h"
#include "document/wordml/styles.h"
#include "document/wordml/wordml_package.h"
#include "engine/standalone/list_numbering.h"
#include "engine/standalone/rule.h"

namespace quirelane::engine::standalone {

// Lists: each part counts its items as a reader of the part alone would, in runs that a list
// instance of the part's own starts at the source's numbers. A paragraph of such a run is
// numbered in that instance; the instance, a copy of the source's with its starts, goes into
// the part's numbering part (see list_numbering).
class list_census final : public census_rule {
  public:
    list_census(std::shared_ptr<const numbering_source> source,
                const std::vector<document::style>& styles);
    void element(const met_element& e) override;
    void paragraph(const met_paragraph& p) override;
    void decide_changes(const part_layout& layout, standalone::run_changes& plan) override;

  private:
    static constexpr int level_count = document::numbering_definitions::level_count;
    struct item {
        std::size_t paragraph = 0;  // its ordinal
        std::size_t element = 0;
        document::list_item list;
        std::array<int, level_count> shown{};  // every level as the item shows or leaves it
    };

    const document::style_index styles_;
    std::shared_ptr<const numbering_source> source_;
    document::list_counter counter_;
    std::vector<item> items_;
    struct named_list {
        std::size_t element = 0;
        std::string id;
    };
    std::vector<named_list> named_;  // every w:numId in the body
};

class list_editor final : public element_rule {
  public:
    list_editor(const standalone::run_changes& plan, std::string ns,
                const std::vector<document::style>& styles);
    void paragraph(xmlNode* paragraph, const walk_step& step) override;

  private:
    const standalone::run_changes& plan_;
    std::string ns_;
    const document::style_index styles_;
};

}  // namespace quirelane::engine::standalone
