#pragma once

#include <libxml/tree.h>

#include <cstddef>
#include <string>

namespace quirelane::engine {

// Drops the page break that does nothing in a part but start it on a new page, which it starts
// on anyway, as a document of its own: the w:br w:type="page" that is the first content of the
// first run with content of a part's first paragraph (range markers before it aside), with its
// run when the run holds nothing else (its properties and a rendered break's mark aside). A
// run with text after the break keeps its text; a break after content, the first part's (the
// source's own first page) and a paragraph's w:pageBreakBefore (which a reader does not honour
// on a document's first paragraph) stay. Sees the elements of the second reading as they are
// built; see child_text_sink.
class leading_page_break_remover {
  public:
    explicit leading_page_break_remover(std::string main_namespace)
        : ns_(std::move(main_namespace)) {}

    // The part whose elements come next, from 0.
    void begin_part(std::size_t part);

    void element_started(xmlNode* element);
    // False when the element is left out.
    bool element_ended(xmlNode* element);
    // Whether the page break may still come: the elements that follow must be built.
    bool looking() const { return looking_ || emptied_run_; }

  private:
    bool main(const xmlNode* element) const;

    std::string ns_;
    int depth_ = 0;                   // of the element that starts next; 0 for a body element
    bool looking_ = false;            // for the leading page break, until content or its end
    xmlNode* paragraph_ = nullptr;    // the part's first paragraph, while it is read
    xmlNode* properties_ = nullptr;   // its w:pPr, while it is read
    xmlNode* run_ = nullptr;          // its run being read
    xmlNode* emptied_run_ = nullptr;  // the run whose page break was dropped, until it ends
};

}  // namespace quirelane::engine
