#pragma once

#include <array>
#include <cstddef>
#include <deque>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "document/wordml/part_references.h"

namespace quirelane::engine::standalone {

// What the body's elements refer to, gathered in body order by the first pass and told one part
// at a time, so that no part's ids are held in a set of their own before it is written (a body
// of hundreds of thousands of notes would hold them twice).
class part_uses {
  public:
    enum kind : std::size_t { relationship, footnote, endnote, comment };

    void add(kind k, std::size_t element, std::string_view id) {
        references_[k].push_back({element, ids_.size(), id.size()});
        ids_.append(id);
    }
    // Where the parts begin: each part's first element.
    void set_parts(std::vector<std::size_t> first_elements) { first_ = std::move(first_elements); }

    // The ids of kind `k` part `part`'s elements refer to.
    std::set<std::string> of(std::size_t part, kind k) const;
    // Adds all that part `part`'s elements refer to.
    void add_to(std::size_t part, document::part_references& refs) const;

  private:
    // An id is a stretch of ids_: most are a few digits, and a string of their own each would
    // take several times their room.
    struct reference {
        std::size_t element = 0;
        std::size_t offset = 0;
        std::size_t size = 0;
    };
    template <typename Visit>
    void each_of(std::size_t part, kind k, Visit&& visit) const;

    std::array<std::deque<reference>, 4> references_;  // in body order
    std::string ids_;
    std::vector<std::size_t> first_;
};

}  // namespace quirelane::engine::standalone
