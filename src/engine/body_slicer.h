#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "document/xml/child_stream.h"
#include "document/xml/xml_parser.h"

namespace quirelane::engine {

// How an element of the body is read: copied as it stands, its bytes edited whole (or built,
// when the edit cannot read them), or built (its bytes go to the parser, which hands it to the
// writer as a built child).
enum class element_reading { copied, edited, built };

// What the copying of the body's elements as they stand tells the part writer.
class slice_receiver {
  public:
    virtual ~slice_receiver() = default;
    // Element `index` of the body begins: how it is read.
    virtual element_reading element_begins(std::size_t index) = 0;
    // The whole bytes of an element to edit. False when they are not edited: the element is
    // built instead.
    virtual bool edit(std::string_view element) = 0;
    // The next bytes of the element being copied, as they stand in the main part.
    virtual void copy(std::string_view bytes) = 0;
    // The element being copied is complete.
    virtual void element_copied() = 0;
    // How many of the body's elements are complete, built or copied.
    virtual std::size_t elements_done() const = 0;
};

// The second reading of a main part whose body's elements are found by the positions the first
// reading took (document::child_offsets): each element is copied as it stands, bytes and all,
// unless the receiver asks for its tree. A parser reads what next() gives: the main part up to
// the body's content, the elements that are built, and `closing` (the text after the body's
// content), so that it sees a document whose body holds just those. Throws quirelane::error when
// the part does not stand where the positions say (the source changed).
class body_slicer {
  public:
    body_slicer(const document::piece_source& inflated, const document::child_offsets& offsets,
                std::string closing, slice_receiver& receiver);

    // A piece_source for the parser.
    bool next(std::string_view& piece);

    // The main part up to and including the body's start tag: whole once the first element has
    // begun.
    const std::string& opening() const { return opening_; }

  private:
    enum class phase { opening, gap, element, closing, done };

    bool refill();
    void advance(std::size_t bytes);
    // The bytes of the current piece before `position` (the part's), none when it is past them.
    std::size_t before(std::uint64_t position) const;

    const document::piece_source& inflated_;
    const document::child_offsets& offsets_;
    const std::string closing_;
    slice_receiver& receiver_;
    phase phase_ = phase::opening;
    std::string_view piece_;  // what is left of the inflated piece
    std::uint64_t at_ = 0;    // the part's position of piece_'s first byte
    std::size_t element_ = 0;
    element_reading reading_ = element_reading::copied;  // the element being read
    bool built_unchecked_ = false;  // a built element ended: the parser must have handed it out
    // From the last '<' before the element's start position, while it is looked for; the whole
    // element being edited.
    std::string held_;
    bool held_start_ = false;
    std::string opening_;
};

}  // namespace quirelane::engine
