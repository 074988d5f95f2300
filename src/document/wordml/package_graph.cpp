#include "document/wordml/package_graph.h"

#include <deque>

#include "document/error.h"

namespace quirelane::document {

// A part without a relationships part passes, since its entry is empty. The result refers into the
// manifest's own store.
const part_relationships& read_relationships_strictly(package_manifest& manifest,
                                                      const zip_package& package, std::size_t node,
                                                      bool with_text) {
    const part_relationships& read = manifest.relationships(package, node, with_text);
    if (read.entry && !read.root_is_relationships) {
        throw error("damaged package: " + std::string(manifest.name_of(*read.entry)) +
                    " is not a relationships part");
    }
    return read;
}

package_graph::package_graph(
    package_manifest& manifest, const zip_package& package, zip_uint64_t main,
    const std::function<bool(std::size_t node, const part_relationships& read)>& with_text)
    : main_(main),
      nodes_(manifest.entry_count() + 1, nullptr),
      reached_in_source_(manifest.entry_count() + 1, false) {
    std::vector<bool> read(nodes_.size(), false);
    auto read_node = [&](std::size_t node) {
        read[node] = true;
        const part_relationships* rels =
            &read_relationships_strictly(manifest, package, node, false);
        if (rels->entry && !rels->text && with_text(node, *rels)) {
            rels = &read_relationships_strictly(manifest, package, node, true);
        }
        nodes_[node] = rels;
    };
    read_node(main);
    std::deque<std::size_t> queue{root(), main};
    reached_in_source_[root()] = reached_in_source_[main] = true;
    while (!queue.empty()) {
        const std::size_t at = queue.front();
        queue.pop_front();
        if (!read[at]) read_node(at);
        if (nodes_[at] && nodes_[at]->entry) reached_in_source_[*nodes_[at]->entry] = true;
        for (const relationship& r : relationships_of(at)) {
            if (r.external || !r.target_entry || reached_in_source_[*r.target_entry]) continue;
            reached_in_source_[*r.target_entry] = true;
            queue.push_back(*r.target_entry);
        }
    }
    for (std::size_t i = 0; i < root(); ++i) {
        if (reached_in_source_[i]) continue;
        try {
            read_node(i);
        } catch (const error&) {
            nodes_[i] = nullptr;
        }
        if (!relationships_of(i).empty()) orphans_with_rels_.push_back(i);
    }
}

const std::vector<relationship>& package_graph::relationships_of(std::size_t node) const {
    // The static empty list gives the returned reference something that outlives the call.
    static const std::vector<relationship> none;
    return nodes_[node] ? nodes_[node]->relationships : none;
}

std::vector<bool> package_graph::reached(const kept_relationships& kept,
                                         const std::vector<zip_uint64_t>& also) const {
    std::vector<bool> reached(nodes_.size(), false);
    std::deque<std::size_t> queue{root(), main_};
    reached[root()] = reached[main_] = true;
    auto reach = [&](std::size_t i) {
        if (reached[i]) return;
        reached[i] = true;
        queue.push_back(i);
    };
    for (std::size_t i : orphans_with_rels_) reach(i);
    for (zip_uint64_t i : also) reach(i);
    while (!queue.empty()) {
        const std::size_t at = queue.front();
        queue.pop_front();
        if (nodes_[at] && nodes_[at]->entry) reached[*nodes_[at]->entry] = true;
        const auto filter = kept.find(at);
        const std::vector<relationship>& rels = relationships_of(at);
        for (std::size_t i = 0; i < rels.size(); ++i) {
            const relationship& r = rels[i];
            if (r.external || !r.target_entry) continue;
            // The filter runs parallel to the part's relationships and must have an entry for each
            // of them.
            if (filter != kept.end() && !filter->second[i]) continue;
            reach(*r.target_entry);
        }
    }
    return reached;
}

}  // namespace quirelane::document
