#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "document/c_handles.h"
#include "document/numbering.h"
#include "document/styles.h"
#include "document/wordml_package.h"
#include "engine/standalone/rule.h"

namespace quirelane::engine::standalone {

// A document's numbering part, parsed, with the definitions read from it.
struct numbering_source {
    explicit numbering_source(const document::wordml_package& package);
    document::xml_doc_ptr tree;
    document::numbering_definitions definitions;
};

// Lists: each part counts its items as a reader of the part alone would, in runs that a list
// instance of the part's own starts at the source's numbers. A paragraph of such a run is
// numbered in that instance; the instance, a copy of the source's with its starts, goes into
// the part's numbering part.
class list_census final : public census_rule {
  public:
    list_census(const document::wordml_package& package,
                const std::vector<document::style>& styles);
    void paragraph(const met_paragraph& p) override;
    void plan(const part_layout& layout, standalone_plan& plan) override;

  private:
    static constexpr int level_count = document::numbering_definitions::level_count;
    struct item {
        std::size_t paragraph = 0;  // its ordinal
        std::size_t element = 0;
        document::list_item list;
        std::array<int, level_count> shown{};  // every level as the item shows or leaves it
    };

    const std::vector<document::style>& styles_;
    numbering_source source_;
    document::list_counter counter_;
    std::vector<item> items_;
};

class list_editor final : public element_rule {
  public:
    list_editor(const standalone_plan& plan, std::string ns,
                const document::wordml_package& package);
    void paragraph(xmlNode* paragraph, const walk_step& step) override;

  private:
    const standalone_plan& plan_;
    std::string ns_;
    const std::vector<document::style>& styles_;
    numbering_source source_;
};

// The numbering part of a part that adds lists. Read once per run.
class list_numbering {
  public:
    explicit list_numbering(const document::wordml_package& package);

    // The numbering part's entry name and its text with `lists` added; nothing when the part
    // adds none or the source has no numbering part.
    std::optional<std::pair<std::string, std::string>> with(
        const std::vector<added_list>& lists) const;

  private:
    xmlNode* abstract_copy(
        xmlNode* of, const std::string& id, const std::string& ns,
        const std::array<int, document::numbering_definitions::level_count>& starts) const;

    numbering_source source_;
    std::string name_;
};

}  // namespace quirelane::engine::standalone
