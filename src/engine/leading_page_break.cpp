#include "engine/leading_page_break.h"

#include "document/wordml/body_breaks.h"
#include "document/xml/xml_names.h"
#include "engine/range_markers.h"

namespace quirelane::engine {
namespace {

// A w:t without a character, which shows nothing.
bool is_empty_text(const xmlNode* element) {
    for (const xmlNode* c = element->children; c; c = c->next) {
        if ((c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) && c->content &&
            c->content[0] != '\0') {
            return false;
        }
    }
    return true;
}

}  // namespace

bool leading_page_break_remover::main(const xmlNode* element) const {
    return element->ns && document::as_view(element->ns->href) == ns_;
}

void leading_page_break_remover::begin_part(std::size_t part) {
    // The first part begins where the source does: a break there is the source's own.
    looking_ = part > 0;
    paragraph_ = properties_ = run_ = emptied_run_ = nullptr;
}

void leading_page_break_remover::element_started(xmlNode* element) {
    const int depth = depth_++;
    if (!looking_) return;
    const bool in_main = main(element);
    const std::string_view name = document::as_view(element->name);
    if (depth == 0) {
        // Range markers before the first paragraph show nothing; anything else comes first.
        if (in_main && name == "p") {
            paragraph_ = element;
        } else if (!in_main || !marker_kind(name)) {
            looking_ = false;
        }
        return;
    }
    // Inside the paragraph, outside its properties and any run already open.
    if (!paragraph_ || !in_main || run_ || properties_) return;
    if (name == "pPr" && element->parent == paragraph_) {
        properties_ = element;
    } else if (name == "r") {
        run_ = element;
    }
}

bool leading_page_break_remover::element_ended(xmlNode* element) {
    --depth_;
    if (element == emptied_run_) {
        emptied_run_ = nullptr;
        for (const xmlNode* c = element->children; c; c = c->next) {
            if (c->type != XML_ELEMENT_NODE) continue;
            const std::string_view name = document::as_view(c->name);
            const bool nothing =
                main(c) && (document::is_run_formatting(name) || (name == "t" && is_empty_text(c)));
            if (!nothing) return true;
        }
        return false;
    }
    if (!looking_) return true;
    if (element == paragraph_) {
        looking_ = false;
    } else if (element == properties_) {
        properties_ = nullptr;
    } else if (element == run_) {
        run_ = nullptr;
    } else if (run_ && element->parent == run_) {
        const std::string_view name = document::as_view(element->name);
        if (main(element) &&
            (document::is_run_formatting(name) || (name == "t" && is_empty_text(element)))) {
            return true;
        }
        looking_ = false;
        if (main(element) && name == "br" && document::attribute(element, ns_, "type") == "page") {
            emptied_run_ = run_;
            return false;
        }
    }
    return true;
}

}  // namespace quirelane::engine
