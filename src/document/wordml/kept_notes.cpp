/*
 * Finds the notes to keep by following references until no new one turns up. Notes marked always
 * and those named by the given references seed a work list; each note taken from it has its own
 * references followed in the same way, across footnotes, endnotes and comments. `kept` and
 * `wanted` record what was already seen, so notes that name each other do not loop.
 */
#include "document/wordml/kept_notes.h"

#include <set>
#include <string>
#include <utility>

namespace quirelane::document {
namespace {

// The set of ids of part_references that names notes of `kind`.
int slot_of(relationship_kind kind) {
    return kind == relationship_kind::footnotes ? 0 : kind == relationship_kind::endnotes ? 1 : 2;
}

}  // namespace

std::vector<std::vector<bool>> kept_notes(const std::vector<notes_part>& parts,
                                          const std::vector<const part_references*>& named) {
    std::vector<std::vector<bool>> kept(parts.size());
    std::set<std::string> wanted[3];
    std::vector<std::pair<std::size_t, std::size_t>> work;  // kept notes whose names are to come
    auto keep = [&](std::size_t p, std::size_t i) {
        if (kept[p][i]) return;
        kept[p][i] = true;
        work.emplace_back(p, i);
    };
    auto want = [&](int slot, const std::string& id) {
        if (!wanted[slot].insert(id).second) return;
        for (std::size_t p = 0; p < parts.size(); ++p) {
            if (slot_of(parts[p].kind) != slot) continue;
            parts[p].each_named(id, [&](std::size_t i) { keep(p, i); });
        }
    };
    auto want_all = [&](const part_references& r) {
        for (const auto& id : r.footnote_ids) want(0, id);
        for (const auto& id : r.endnote_ids) want(1, id);
        for (const auto& id : r.comment_ids) want(2, id);
    };
    for (std::size_t p = 0; p < parts.size(); ++p) {
        // Sized before a note of this part is kept, and for all parts before `named` is followed,
        // since keep indexes kept[p] directly.
        kept[p].assign(parts[p].notes.size(), false);
        for (std::size_t i = 0; i < parts[p].notes.size(); ++i) {
            if (parts[p].notes[i].always) keep(p, i);
        }
    }
    for (const part_references* r : named) want_all(*r);
    while (!work.empty()) {
        // Copied out, as pop_back destroys the element and want_all may append to `work`.
        const auto [p, i] = work.back();
        work.pop_back();
        want_all(parts[p].notes[i].references());
    }
    return kept;
}

}  // namespace quirelane::document
