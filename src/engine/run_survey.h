#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "document/error.h"
#include "document/wordml/body_breaks.h"
#include "document/wordml/wordml_document.h"
#include "engine/part_naming.h"

namespace quirelane::engine {

// One part of a run: where it begins among the body's elements and the file it is saved as.
struct planned_part {
    std::size_t first_element = 0;
    std::string file_name;
    // Its last element other than a range marker (bookmark, comment range, ...: see
    // marker_kind), which range ends may follow; none when it holds range markers alone.
    std::optional<std::size_t> last_content = std::nullopt;
};

// What a run learns of its source's body before it writes anything, in one pass that keeps no
// element but the body's own section properties.
struct body_survey {
    // The number of the body's elements.
    std::size_t total = 0;
    // The parts in order: part k holds the elements from its first to the next part's first.
    std::vector<planned_part> parts;
    // The paragraphs of the style cut at, a first element of that style included (no part
    // begins there, since the first part does anyway); at breaks, the paragraphs that break
    // (at laid out pages, the elements the word processor's record begins a page in).
    std::size_t cuts = 0;
    // The body's own w:sectPr elements (normally one, the last), each made continuous and
    // serialised, in order.
    std::vector<std::string> body_section_properties;
    // The style ids that the paragraphs standing in the body name in their own properties (""
    // for a paragraph without one): the style list, as document::style_census reads it.
    std::set<std::string> listed_style_ids;
    // By part, where the complex fields it begins and leaves open end: the paragraph of the
    // main story (numbered as engine::field_walk numbers them) it holds last. Only the parts
    // that end inside a field are here.
    std::map<std::size_t, std::size_t> field_ends;
    // Whether a complex field is open where some part begins: only then does the second pass
    // look at fields.
    bool fields_cross_cuts = false;
    // Where the body's elements stand in the main part's bytes, so that a part can hold them as
    // they stand, and by element, whether it holds a w:sectPr below it (which a part edits) and
    // whether it is one of the body's own.
    document::child_offsets offsets;
    std::vector<bool> holds_sections;
    std::vector<bool> body_section;
};

// Where a run cuts the body: before every body-level paragraph whose first style reference (the
// first w:pStyle with a w:val below it) is one of `style_ids`, or, when `breaks` is set, at every
// break of that kind instead. With `starts_go_with_cut`, the starts of paired range markers
// (bookmarks, comment ranges, ...: see marker_kind) standing in the body just before a part's
// first element (and after another element of the part before) go with the part: a bookmark
// written just before a heading then stays with the heading. A part that would hold nothing but
// range markers (a body that opens with a bookmark's start before its first heading) is no part
// of its own: they go with the part that follows. The ends of ranges standing just after the
// element that ends a part at a break go with that part. With `every` above 1, the pieces the
// cuts make go into parts that many at a time, in order (the piece before the first cut counts
// as one): a part begins only at every `every`-th piece.
struct cut_rule {
    std::set<std::string, std::less<>> style_ids = {};
    std::optional<document::break_kind> breaks = std::nullopt;
    bool starts_go_with_cut = false;
    // At outline levels, the lowest-ranked level cut at (1 to 9).
    int outline_level = document::lowest_outline_level;
    std::size_t every = 1;
};

// The plan of a run with the document it was made from.
struct run_survey {
    // The document, its body empty: the rest of the main part, the package and the styles.
    document::wordml_document document;
    body_survey body;
};

// What else reads the body in the same pass: another observer of its elements, and elements of
// it built alone for that reader (see document::child_stream).
struct survey_extension {
    document::child_observer* observer = nullptr;
    std::function<bool(int depth, std::string_view local_name, std::string_view ns)> capture;
    std::function<void(document::xml_node_ptr element)> take_captured;
    // Given each of the body's own section properties, whole, before the plan serialises it.
    std::function<void(xmlNode* element)> take_body_section;
};

// Reads the package's main part once for a run that cuts where `rule` says, naming each part
// from its first paragraph with text, or as `naming` says, and the extension of the source's
// kind of package (document::part_extension). Throws quirelane::error when the document cannot
// be read, quirelane::stopped once `stop` says so.
run_survey survey_run(document::wordml_package package, const cut_rule& rule,
                      const stop_request& stop, const survey_extension& extension = {},
                      const part_naming& naming = {});

}  // namespace quirelane::engine
