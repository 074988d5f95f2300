#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "document/error.h"
#include "document/package/text_store.h"
#include "document/wordml/numbering.h"
#include "document/wordml/wordml_package.h"
#include "engine/standalone/run_changes.h"

namespace quirelane::engine::standalone {

// A document's numbering part, read once as it streams, one element at a time, so that no tree
// of the whole part is ever built: the definitions that count its lists, and the text of each
// of its elements, to write a part's numbering from.
class numbering_source {
  public:
    // Nothing numbered: the document has no numbering part.
    numbering_source() = default;
    // Throws quirelane::error when the part is damaged, quirelane::stopped once `stop` says so.
    numbering_source(const document::wordml_package& package, const stop_request& stop);

    const document::numbering_definitions& definitions() const { return definitions_; }
    bool present() const { return !entry_name_.empty(); }
    const std::string& entry_name() const { return entry_name_; }

    // An element of the part's root, in order.
    enum class kind { abstract, instance, other };
    struct element {
        kind what = kind::other;
        std::string id;           // w:abstractNumId or w:numId
        std::string abstract_id;  // of an instance, as it is written
        document::text_store::place text;
    };
    const std::vector<element>& elements() const { return elements_; }
    // Throws quirelane::error when the temporary file the text waits in cannot be read.
    std::string text_of(const element& e) const { return texts_.text(e.text); }
    // The part's text before its root's first element and after its last.
    const std::string& head() const { return head_; }
    const std::string& tail() const { return tail_; }

  private:
    std::string entry_name_;
    document::numbering_definitions definitions_;
    std::vector<element> elements_;
    document::text_store texts_;  // a large part's in a temporary file
    std::string head_, tail_;
};

// The numbering part of a part that adds lists: the source's with only the definitions the
// part can reach (the lists its body names, and those named anywhere outside the body: by the
// styles, notes, comments, headers and footers) and the lists it adds. Written in time that
// grows with what the part keeps, not with the whole numbering part.
class list_numbering {
  public:
    // Reads what the package's other parts number once, when `needed` (some part adds lists).
    // `source` outlives it.
    list_numbering(const numbering_source& source, const document::wordml_package& package,
                   bool needed, const stop_request& stop);

    // The numbering part's entry name and its text for a part that adds `lists` and whose body
    // names the list instances `used`; nothing when the part adds none or the source has no
    // numbering part.
    std::optional<std::pair<std::string, std::string>> for_part(
        const std::vector<added_list>& lists, const std::vector<std::string>& used) const;

  private:
    // Keeps the instances of an id and the definitions they count in, by element index.
    void keep_instance(const std::string& id, std::set<std::size_t>& kept) const;
    // The phases of with(): the source's elements the added lists copy, parsed together; the
    // added definitions and instances made from them; the part's numbering, the kept elements
    // in order with the added ones after the source's own.
    struct scratch_part;
    struct added_text;
    scratch_part copied_for(const std::vector<added_list>& lists) const;
    added_text added_lists(const scratch_part& scratch) const;
    std::string joined(const std::set<std::size_t>& kept, const added_text& added) const;

    const numbering_source& source_;
    // The definitions by id, as element indices in order: the last of an id counts.
    std::map<std::string, std::vector<std::size_t>, std::less<>> abstracts_, instances_;
    std::optional<std::size_t> last_abstract_, last_instance_;
    long next_abstract_id_ = 0;
    // What every part keeps: the elements that are no definitions, the lists named outside the
    // body, with their definitions (every list, when a part could not be read for what it
    // numbers).
    std::set<std::size_t> kept_by_every_part_;
};

}  // namespace quirelane::engine::standalone
