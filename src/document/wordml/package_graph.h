#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include "document/package/zip_package.h"
#include "document/wordml/package_manifest.h"

namespace quirelane::document {

// The relationships of `node`'s part, read through `manifest`. Throws quirelane::error when its
// relationships part is damaged or has a root other than Relationships.
const part_relationships& read_relationships_strictly(package_manifest& manifest,
                                                      const zip_package& package, std::size_t node,
                                                      bool with_text);

// Which relationships each part keeps, by node; a part not here keeps all of its own.
using kept_relationships = std::unordered_map<std::size_t, std::vector<bool>>;

// The parts of a package as the relationships lead from one to the next: what the source
// reaches from its root, and what a copy reaches when some relationships go. Parts are named by
// node, as in package_manifest. Points into the manifest it was read through, which must
// outlive it and read nothing more.
class package_graph {
  public:
    // Reads the relationships of every part the source reaches from its root through `manifest`
    // (those of `main`, reached first, are read already), strictly, with the text of those
    // `with_text` names (asked with each node's relationships as first read, without their
    // text); then those of the parts the source leaves unreached, leniently (a damaged one
    // counts as none: nothing else in the package depends on it). Throws quirelane::error when a
    // relationships part reached is damaged.
    package_graph(
        package_manifest& manifest, const zip_package& package, zip_uint64_t main,
        const std::function<bool(std::size_t node, const part_relationships& read)>& with_text);

    std::size_t root() const { return nodes_.size() - 1; }
    const std::vector<relationship>& relationships_of(std::size_t node) const;
    // The relationships part of a part, with its text when it was read so.
    const part_relationships* read_of(std::size_t node) const { return nodes_[node]; }
    bool reached_in_source(std::size_t node) const { return reached_in_source_[node]; }

    // What a copy reaches from the package root, the main part and `also` (with what the source
    // left unreached, which stays), following only the relationships `kept` keeps. By node.
    std::vector<bool> reached(const kept_relationships& kept,
                              const std::vector<zip_uint64_t>& also) const;

  private:
    zip_uint64_t main_;
    // By entry index, then the package root: the relationships read and followed, nullptr for a
    // part without them.
    std::vector<const part_relationships*> nodes_;
    std::vector<bool> reached_in_source_;
    std::vector<std::size_t> orphans_with_rels_;  // unreached parts whose relationships we follow
};

}  // namespace quirelane::document
