#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "document/error.h"
#include "document/package/package_writer.h"
#include "document/package/text_store.h"
#include "document/package/zip_package.h"
#include "engine/run_survey.h"
#include "engine/standalone/run_changes.h"

namespace quirelane::engine::standalone {

// The stories beside the body (notes, comments, headers and footers) whose hyperlinks and
// fields lead to the body's bookmarks: what each part keeps of them is edited for that part
// (see story_links.h). Everything a part needs is read once, before the parts are written.
class story_parts {
  public:
    // Throws quirelane::error when a story is damaged, quirelane::stopped once `stop` says so.
    story_parts(const document::zip_package& package, const document::zip_entry& main_part,
                const standalone::run_changes& plan, const body_survey& body,
                const stop_request& stop);

    // Edits the stories part `part` keeps (by `changes`, the part's changes so far) whose links
    // lead to another part, with hyperlinks to a file given relationships of `hyperlink_type`.
    void edit(std::size_t part, document::copy_changes& changes,
              const std::string& hyperlink_type) const;

  private:
    struct story {
        std::string name;
        document::text_store::place text;
        std::set<std::size_t> parts;  // the parts of the bookmarks it leads to
        std::string relationships_name;
        std::optional<document::text_store::place> relationships;  // none: it has no part
        std::set<std::string> relationship_ids;
    };

    // Keeps an entry's text, inflated piece by piece into the store, as one place.
    document::text_store::place kept_whole(const document::zip_package& package,
                                           const document::zip_entry& entry,
                                           const stop_request& stop);

    const standalone::run_changes& plan_;
    std::vector<std::string> files_;  // by part
    std::vector<story> stories_;
    document::text_store texts_;
    // Whether a relationships part may be added: the content types know its extension.
    bool relationships_typed_ = false;
};

}  // namespace quirelane::engine::standalone
