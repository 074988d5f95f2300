#include "engine/body_slicer.h"

#include <algorithm>

#include "document/error.h"

namespace quirelane::engine {

body_slicer::body_slicer(const document::piece_source& inflated,
                         const document::child_offsets& offsets, std::string closing,
                         slice_receiver& receiver)
    : inflated_(inflated), offsets_(offsets), closing_(std::move(closing)), receiver_(receiver) {
    if (!offsets_.exact || offsets_.starts.size() != offsets_.ends.size()) {
        throw error("the body's elements cannot be copied as they stand");
    }
}

bool body_slicer::refill() {
    std::string_view piece;
    while (inflated_(piece)) {
        if (!piece.empty()) {
            piece_ = piece;
            return true;
        }
    }
    return false;
}

void body_slicer::advance(std::size_t bytes) {
    piece_.remove_prefix(bytes);
    at_ += bytes;
}

std::size_t body_slicer::before(std::uint64_t position) const {
    if (position < at_) throw error(changed_source_description);
    return static_cast<std::size_t>(std::min<std::uint64_t>(piece_.size(), position - at_));
}

bool body_slicer::next(std::string_view& piece) {
    // The parser hands out a built element as soon as it has read its end: what is copied next
    // comes after it.
    if (built_unchecked_) {
        built_unchecked_ = false;
        if (receiver_.elements_done() != element_) {
            throw error("the body's elements cannot be copied as they stand");
        }
    }
    for (;;) {
        if (phase_ == phase::gap && element_ == offsets_.ends.size()) phase_ = phase::closing;
        if (phase_ == phase::closing) {
            phase_ = phase::done;
            piece = closing_;
            return true;
        }
        if (phase_ == phase::done) return false;
        if (piece_.empty() && !refill()) throw error(changed_source_description);
        if (phase_ == phase::opening) {
            // Up to the '>' that ends the body's start tag, the first after its attributes.
            std::size_t take = piece_.size();
            const std::size_t from = before(std::max(at_, offsets_.parent_start));
            if (from < piece_.size()) {
                const auto end = piece_.find('>', from);
                if (end != std::string_view::npos) {
                    take = end + 1;
                    phase_ = phase::gap;
                }
            }
            piece = piece_.substr(0, take);
            opening_ += piece;
            advance(take);
            return true;
        }
        if (phase_ == phase::gap) {
            // What stands between two elements holds no '<' after the last one's start.
            const std::uint64_t start = offsets_.starts[element_];
            const std::string_view gap = piece_.substr(0, before(start));
            const auto lt = gap.rfind('<');
            if (lt != std::string_view::npos) {
                held_.assign(gap.substr(lt));
                held_start_ = true;
            } else if (held_start_) {
                held_ += gap;
            }
            advance(gap.size());
            if (at_ != start) continue;
            if (!held_start_) throw error(changed_source_description);
            reading_ = receiver_.element_begins(element_);
            phase_ = phase::element;
            held_start_ = false;
            if (reading_ == element_reading::built) {
                piece = held_;
                return true;
            }
            if (reading_ == element_reading::copied) receiver_.copy(held_);
            continue;
        }
        // The element, to its end.
        const std::uint64_t end = offsets_.ends[element_];
        const std::string_view bytes = piece_.substr(0, before(end));
        advance(bytes.size());
        const bool ended = at_ == end;
        if (ended) {
            ++element_;
            phase_ = phase::gap;
        }
        if (reading_ == element_reading::built) {
            built_unchecked_ = ended;
            piece = bytes;
            return true;
        }
        if (reading_ == element_reading::copied) {
            receiver_.copy(bytes);
            if (ended) receiver_.element_copied();
            continue;
        }
        held_ += bytes;
        if (!ended) continue;
        if (receiver_.edit(held_)) {
            receiver_.element_copied();
            continue;
        }
        // Built after all.
        built_unchecked_ = true;
        piece = held_;
        return true;
    }
}

}  // namespace quirelane::engine
