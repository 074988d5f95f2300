#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "document/wordml/styles.h"
#include "document/xml/child_stream.h"

namespace quirelane::document {

// The breaks a body can be cut at besides a style.
enum class break_kind {
    // A part ends with every body paragraph whose own properties end a section.
    section,
    // A part begins at every body paragraph that starts on a new page by itself.
    page,
    // A part begins at every body element on which a page began when a word processor last
    // laid the document out (a w:lastRenderedPageBreak in it), or that starts on a new page by
    // itself as at `page`.
    laid_out_page,
    // A part begins at every body paragraph whose outline level is a given one or ranks higher.
    outline_level,
};

// The lowest-ranked outline level a run at headings can cut at: levels run from 1 (the top)
// to 9.
inline constexpr int lowest_outline_level = 9;

// What one body element shows of section and page breaks.
struct element_breaks {
    bool paragraph = false;
    // A paragraph whose own w:pPr holds a w:sectPr: its section ends with it.
    bool section_break = false;
    // A paragraph that starts on a new page: its own w:pageBreakBefore, or its style's through
    // w:basedOn, says so, or the first content of its first run with content is a page break
    // (an empty w:t is no content).
    bool page_break_before = false;
    // A paragraph whose runs hold page breaks and nothing else: the end of a blank page.
    bool only_page_break = false;
    // An element holding a w:lastRenderedPageBreak of the main story (not one of a text box's):
    // a page began in it when the document was last laid out. Read only when asked for.
    bool laid_out_page_start = false;
    // A paragraph's outline level, 1 to 9: its own w:outlineLvl, else its style's (see
    // outline_styles); none for body text. Read only when asked for.
    std::optional<int> outline_level = std::nullopt;
};

// Whether a run's child of this name in the main namespace is no content: the run's
// properties, or the mark where a word processor last rendered a page break. (A w:t is content
// only once it holds a character.)
inline bool is_run_formatting(std::string_view local_name) {
    return local_name == "rPr" || local_name == "lastRenderedPageBreak";
}

// The paragraph styles that start their paragraphs on a new page, w:basedOn followed: a
// style's own w:pageBreakBefore counts, else the nearest style it is based on that has one.
// Looks at the elements of `styles`, which must stay where they are while it lives (a move of
// the vector keeps them).
class page_break_styles {
  public:
    explicit page_break_styles(const std::vector<style>& styles);
    // Whether a paragraph with the style reference `style_id` (empty for none) starts on a new
    // page through its style; a paragraph without a known paragraph style has the default one.
    bool breaks(std::string_view style_id) const;

  private:
    // Whether any paragraph style of that id starts on a new page; absent when none of that id is
    // a paragraph style.
    std::optional<bool> breaks_by_id(std::string_view style_id) const;

    const style* first_;  // the first of the styles, where breaking_ counts from
    style_index by_id_;
    std::vector<bool> breaking_;  // by place in styles_: a paragraph style that breaks
    bool default_breaks_ = false;
};

// The outline levels of paragraph styles, as document::heading_levels reads them (w:basedOn
// followed, built-in heading names counted), by style id.
class outline_styles {
  public:
    explicit outline_styles(const std::vector<style>& styles);
    // The outline level of a paragraph with the style reference `style_id` (empty for none),
    // through its style; a paragraph without a known paragraph style has the default one.
    std::optional<int> level(std::string_view style_id) const;

  private:
    std::map<std::string, int, std::less<>> levels_;
    std::set<std::string, std::less<>> paragraph_styles_;
};

// Reads the breaks of body elements as their events stream by. Depth 0 is the body element;
// `ns` is the main namespace of the body. With `outlines`, paragraphs' outline levels are read
// too; with `laid_out_pages`, where a word processor last began pages, which asks for every
// element of the body.
class break_reader {
  public:
    break_reader(const page_break_styles& styles, std::string ns,
                 const outline_styles* outlines = nullptr, bool laid_out_pages = false)
        : styles_(styles), ns_(std::move(ns)), outlines_(outlines), laid_out_(laid_out_pages) {}

    // Whether an element starting at `depth` can tell anything; start() need not see others.
    bool wants(int depth) const { return laid_out_ || reads_paragraph(depth); }
    void start(int depth, std::string_view local_name, std::string_view ns,
               const sax_attributes& attributes);
    void end(int depth) {
        if (depth == text_box_depth_) text_box_depth_ = -1;
        if (depth == 1) in_properties_ = false;
        if (depth == run_depth_ + 1) in_text_ = false;
        if (depth == run_depth_) run_depth_ = -1;
        if (depth == 0) element_ended();
    }
    // Character data of the element at `depth`.
    void text(int depth, std::string_view text);
    // The breaks of the element that ended last (valid after its end at depth 0).
    const element_breaks& breaks() const { return breaks_; }

  private:
    // Forgets what the last element held: the next, a paragraph or not, begins.
    void begin_element(bool paragraph);
    // A child of the paragraph's properties.
    void read_property(std::string_view local_name, const sax_attributes& attributes);
    // A child of a run that is not its formatting: text, a break or other content.
    void read_run_child(std::string_view local_name, const sax_attributes& attributes);
    void element_ended();

    // Whether an element at `depth` can tell anything of the paragraph's own breaks.
    bool reads_paragraph(int depth) const {
        if (depth == 0) return true;
        // Once a paragraph has shown content besides page breaks, its breaks are known.
        if (!breaks_.paragraph || other_content_) return false;
        return run_depth_ >= 0 ? depth <= run_depth_ + 1 : !in_properties_ || depth <= 2;
    }

    const page_break_styles& styles_;
    std::string ns_;
    const outline_styles* outlines_;
    bool laid_out_;
    int text_box_depth_ = -1;  // the depth of the text box content being read, -1 outside
    std::optional<int> own_outline_;
    bool own_outline_set_ = false;
    element_breaks breaks_;
    bool in_properties_ = false;
    int run_depth_ = -1;  // the depth of the run being read, -1 outside runs
    bool direct_set_ = false;
    bool direct_breaks_ = false;
    std::string style_id_;
    bool content_seen_ = false;
    bool first_content_breaks_ = false;
    std::size_t page_breaks_ = 0;
    bool other_content_ = false;
    bool in_text_ = false;  // in a w:t of the run, not yet known to hold text
};

// Where a run at breaks of one kind begins its parts, given each body element in order. At
// outline levels, `level` is the lowest-ranked level cut at.
class break_cuts {
  public:
    explicit break_cuts(break_kind kind, int level = lowest_outline_level)
        : kind_(kind), level_(level) {}

    // At the start of the element at `index`: whether a part begins there because the elements
    // before it ended one. The body's own w:sectPr, which ends every part anyway, begins none.
    bool begins_part(std::size_t index, bool body_section_properties);
    // At the end of the element at `index` with `breaks`: whether a part begins at it (never at
    // the first element, nor where a part already begins). Either way its breaks are counted;
    // a paragraph that ends its part makes the next element begin one, except a blank page's
    // end that is its part's first element, which stays with what follows it.
    bool ends(std::size_t index, const element_breaks& breaks);
    // The paragraphs that break as the kind asks; at laid out pages, the elements a page began
    // in by the word processor's record (none: the document holds no such record).
    std::size_t breaks() const { return breaks_; }

  private:
    bool ends_at_page(std::size_t index, const element_breaks& breaks);

    break_kind kind_;
    int level_;
    bool pending_ = false;
    std::size_t last_begin_ = 0;
    std::size_t breaks_ = 0;
};

}  // namespace quirelane::document
