#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "document/package/zip_package.h"
#include "document/wordml/package_manifest.h"
#include "document/wordml/part_references.h"

namespace quirelane::document {

// A relationship to add to the main part's relationships for one part (an external link to
// another part's file).
struct added_relationship {
    std::string id, type, target;
    bool external = true;
};

// The entries a part's copy keeps and the ones it rewrites.
struct package_selection {
    std::vector<bool> keep;                        // by entry index of the source package
    std::map<zip_uint64_t, std::string> replaced;  // entry index -> new bytes of a kept entry
    // Entries the source lacks, by name: only the main part's relationships part, when the source
    // has none and relationships are added (placed after the source's entries).
    std::map<std::string, std::string> added;
};

// Reads what the decision needs once per source (relationship graph, content types, settings,
// the notes and comments parts, headers and footers) and answers for each part. The package is
// read only while the pruner is made and is not kept; select() changes nothing, so several
// threads may call it at once.
//
// A relationship of the main part is dropped only when its type is one that the body refers to
// by id (image, hyperlink, header, footer, chart, OLE object, embedded package, diagram parts,
// sub-document, alternative format chunk, control, media, 3D model) and no id in the references
// names it; every other relationship stays. A comment stays exactly when its reference does (in
// the body, or in a note, header or footer that stays), and a reply only with the comment it
// answers; their entries in commentsExtended, commentsIds and commentsExtensible go with them,
// and people keeps the authors of the comments that stay. The comments part, its companions and
// people go when no comment stays, as in a document Word saves without comments. The package's
// digital signatures go: the package root's relationship to their origin is dropped. Parts then
// stay when they are reached from the package root through relationships that stay; entries the
// source itself does not reach stay as they are.
class package_pruner {
  public:
    // Throws quirelane::error when a part it must read is damaged: a relationships part reached
    // from the package root, [Content_Types].xml, settings, the notes and comments parts (and
    // their companions), headers and footers.
    package_pruner(const zip_package& package, const zip_entry& main_part);
    // The same, going on from what `manifest` has read of the package already (the reader's
    // relationships, see wordml_package); throws quirelane::stopped once `stop` says so.
    package_pruner(const zip_package& package, const zip_entry& main_part,
                   package_manifest manifest, const stop_request& stop = {});
    ~package_pruner();
    package_pruner(package_pruner&&) noexcept;
    package_pruner& operator=(package_pruner&&) noexcept;

    // The selection for a part whose body refers to `refs`, with `added` put among the main
    // part's relationships. `source_folder` is the reference of the source's folder from the
    // part's (folder_reference): every external target of the parts kept that resolves from the
    // document's folder is put behind it, so that it leads where it led from the source; empty,
    // they stay as they are. Throws quirelane::error when an added id is one of the source's
    // main relationship ids or appears twice.
    package_selection select(const part_references& refs,
                             const std::vector<added_relationship>& added,
                             const std::string& source_folder = {}) const;

    // The ids of the main part's relationships in the source: added relationships need others.
    const std::set<std::string>& main_relationship_ids() const;

    // Whether the source has external targets that resolve from its folder, which a part
    // written to another folder must be given anew (see select).
    bool has_folder_relative_targets() const;

  private:
    struct kept_content;
    struct source;
    std::unique_ptr<const source> source_;
};

}  // namespace quirelane::document
