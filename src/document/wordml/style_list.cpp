#include "document/wordml/style_list.h"

#include <array>
#include <optional>
#include <set>
#include <string_view>

#include "document/error.h"
#include "document/limits.h"
#include "document/package/entry_pipe.h"
#include "document/wordml/body_breaks.h"
#include "document/wordml/paragraph_styles.h"
#include "document/wordml/wordml_package.h"
#include "document/xml/child_stream.h"
#include "document/xml/xml_names.h"
#include "document/xml/xml_parse_state.h"
#include "document/xml/xml_parser.h"

namespace quirelane::document {
namespace {

// What a read of the body gathers: the style list's names alone, or the whole census.
enum class census_extent { names, everything };

// Element depths while streaming: w:document 1, w:body 2, body elements 3 (paragraphs among
// them), a paragraph's own w:pPr 4, the w:pStyle in it 5.
struct body_paragraph_scan {
    body_paragraph_scan(const std::vector<style>& styles, census_extent extent)
        : names_only(extent == census_extent::names) {
        if (names_only) return;
        page_styles.emplace(styles);
        outlines.emplace(styles);
        for (int level = 1; level <= lowest_outline_level; ++level) {
            heading_cuts.emplace_back(break_kind::outline_level, level);
        }
    }

    // The names need neither the breaks, nor the cuts, nor any element below a paragraph's own
    // w:pPr/w:pStyle, nor any text.
    const bool names_only;
    std::string main_namespace;
    int depth = 0;
    bool root_checked = false;
    bool in_body = false;
    bool body_done = false;
    // The style references of the body element being read.
    std::optional<paragraph_style_reader> styles;
    std::set<std::string> style_ids;  // "" for a paragraph without a reference
    // The paragraph's first reference at any depth, which a run cuts at.
    std::optional<std::string> first_reference;
    std::size_t body_elements = 0;
    std::map<std::string, style_census::cut_positions, std::less<>> cuts_by_id;
    std::string root_error;
    // Where runs at section and at page breaks would begin their parts.
    std::optional<page_break_styles> page_styles;
    std::optional<outline_styles> outlines;
    std::optional<break_reader> breaks;
    break_cuts section_cuts{break_kind::section};
    break_cuts page_cuts{break_kind::page};
    std::size_t section_begins = 0;
    std::size_t page_begins = 0;
    // And runs at the headings of levels 1 to N, by N - 1.
    std::vector<break_cuts> heading_cuts;
    std::array<std::size_t, lowest_outline_level> heading_begins = {};

    // An element's namespace as a view. Namespace names come from the parser's dictionary, which
    // keeps each for the whole parse: the one met last is told again without measuring it.
    std::string_view namespace_of(const xmlChar* uri) {
        if (uri != last_uri) {
            last_uri = uri;
            last_namespace = as_view(uri);
        }
        return last_namespace;
    }
    const xmlChar* last_uri = nullptr;
    std::string_view last_namespace;
};

bool named(const xmlChar* localname, const xmlChar* uri, const std::string& ns,
           std::string_view name) {
    return as_view(localname) == name && as_view(uri) == ns;
}

void scan_start(void* ctx, const xmlChar* localname, const xmlChar* uri, int nb_attributes,
                const xmlChar** attributes) {
    auto& scan = *static_cast<body_paragraph_scan*>(stream_user(ctx));
    ++scan.depth;
    if (!scan.root_checked) {
        scan.root_checked = true;
        if (as_view(localname) != "document" || !is_main_namespace(as_view(uri))) {
            scan.root_error = "the root element is not w:document";
            stop_stream(ctx);
            return;
        }
        scan.main_namespace = std::string(as_view(uri));
        if (!scan.names_only) {
            scan.breaks.emplace(*scan.page_styles, scan.main_namespace, &*scan.outlines);
        }
        scan.styles.emplace(scan.main_namespace);
        return;
    }
    const std::string& ns = scan.main_namespace;
    if (scan.depth == 2 && !scan.body_done && named(localname, uri, ns, "body")) {
        scan.in_body = true;
        return;
    }
    if (!scan.in_body) return;
    // Most of a body's elements stand deeper than a paragraph's own w:pStyle.
    if (scan.names_only && scan.depth > 5) return;
    const sax_attributes element_attributes(nb_attributes, attributes);
    std::optional<std::string_view> reference;
    if (scan.depth >= 3) {
        const std::string_view local = as_view(localname);
        if (scan.breaks && scan.breaks->wants(scan.depth - 3)) {
            scan.breaks->start(scan.depth - 3, local, scan.namespace_of(uri), element_attributes);
        }
        if (paragraph_style_reader::may_matter(scan.depth - 3, local)) {
            reference = scan.styles->start(scan.depth - 3, local, scan.namespace_of(uri),
                                           element_attributes);
        }
    }
    if (scan.names_only) return;
    if (scan.depth == 3) {
        const std::size_t index = scan.body_elements++;
        const bool body_section = named(localname, uri, ns, "sectPr");
        if (scan.section_cuts.begins_part(index, body_section)) ++scan.section_begins;
        if (scan.page_cuts.begins_part(index, body_section)) ++scan.page_begins;
        scan.first_reference.reset();
        return;
    }
    if (reference) scan.first_reference = std::string(*reference);
}

void scan_end(void* ctx) {
    auto& scan = *static_cast<body_paragraph_scan*>(stream_user(ctx));
    if (scan.in_body && scan.depth >= 3) {
        scan.styles->end(scan.depth - 3);
        if (scan.breaks) scan.breaks->end(scan.depth - 3);
    }
    if (scan.breaks && scan.in_body && scan.depth == 3) {
        const std::size_t index = scan.body_elements - 1;
        if (scan.section_cuts.ends(index, scan.breaks->breaks())) ++scan.section_begins;
        if (scan.page_cuts.ends(index, scan.breaks->breaks())) ++scan.page_begins;
        for (std::size_t n = 0; n < scan.heading_cuts.size(); ++n) {
            if (scan.heading_cuts[n].ends(index, scan.breaks->breaks())) ++scan.heading_begins[n];
        }
    }
    if (scan.in_body && scan.depth == 3 && scan.styles->in_paragraph()) {
        scan.style_ids.insert(scan.styles->listed_style());
        if (scan.first_reference && !scan.names_only) {
            const std::size_t index = scan.body_elements - 1;
            auto [cuts, added] = scan.cuts_by_id.try_emplace(*scan.first_reference);
            if (added) cuts->second.first_index = index;
            ++cuts->second.count;
        }
    } else if (scan.in_body && scan.depth == 2) {
        // Only the first body counts; nothing after it is needed.
        scan.in_body = false;
        scan.body_done = true;
        stop_stream(ctx);
    }
    --scan.depth;
}

// Text matters only to the page breaks: a page break after an empty w:t still starts its
// paragraph on a new page.
void scan_text(void* ctx, const xmlChar* text, int length) {
    auto& scan = *static_cast<body_paragraph_scan*>(stream_user(ctx));
    if (scan.in_body && scan.depth >= 3) {
        scan.breaks->text(scan.depth - 3, std::string_view(reinterpret_cast<const char*>(text),
                                                           static_cast<std::size_t>(length)));
    }
}

// Called by libxml2: what the scan throws (memory running out) ends the parse and is thrown
// from it, never through libxml2's frames.
void on_start(void* ctx, const xmlChar* localname, const xmlChar*, const xmlChar* uri, int,
              const xmlChar**, int nb_attributes, int, const xmlChar** attributes) {
    try {
        scan_start(ctx, localname, uri, nb_attributes, attributes);
    } catch (...) {
        record_failure();
    }
}

void on_end(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
    try {
        scan_end(ctx);
    } catch (...) {
        record_failure();
    }
}

void on_text(void* ctx, const xmlChar* text, int length) {
    try {
        scan_text(ctx, text, length);
    } catch (...) {
        record_failure();
    }
}

}  // namespace

std::size_t style_census::cuts_at(std::string_view display_name) const {
    // A name no style has still yields an id, the name without its spaces, so the lookup can
    // succeed for a style missing from the styles part. An id that no paragraph refers to first
    // gives 0.
    const auto found = cuts_by_id.find(style_id_for_display_name(styles, display_name));
    return found == cuts_by_id.end() ? 0 : found->second.count;
}

std::size_t style_census::parts_at(std::string_view display_name) const {
    const auto found = cuts_by_id.find(style_id_for_display_name(styles, display_name));
    if (found == cuts_by_id.end()) return body_elements > 0 ? 1 : 0;
    // With first_index 2 and count 2, elements 0 and 1 form a part of their own and the result is
    // 3. With first_index 0 the first cut opens the body, so the result is 2.
    const bool elements_before_first_cut = found->second.first_index > 0;
    return found->second.count + (elements_before_first_cut ? 1 : 0);
}

std::vector<std::string> style_list_names(const std::vector<style>& styles,
                                          const std::set<std::string>& paragraph_style_ids) {
    const style_index by_id(styles);
    std::set<std::string> names;
    for (const std::string& id : paragraph_style_ids) {
        if (auto name = paragraph_style_name(by_id, id)) names.insert(*name);
    }
    return {names.begin(), names.end()};
}

namespace {

// The body of the document at `path` read as far as `extent` asks, with the document's styles.
// Read where it stands: the scan refers to the styles.
struct scanned_body {
    scanned_body(const std::filesystem::path& path, census_extent extent);
    scanned_body(const scanned_body&) = delete;
    scanned_body& operator=(const scanned_body&) = delete;

    wordml_package pkg;
    std::optional<body_paragraph_scan> scan;
};

scanned_body::scanned_body(const std::filesystem::path& path, census_extent extent)
    : pkg(wordml_package::open(path)) {
    const zip_entry& main = *pkg.main_part;

    xmlSAXHandler sax{};
    sax.startElementNs = on_start;
    sax.endElementNs = on_end;
    // The names want no text: libxml2 then skips the character data without handing it over.
    if (extent == census_extent::everything) {
        sax.characters = on_text;
        sax.cdataBlock = on_text;
    }
    // A well-formed part is read the cheaper way; any other is read again the usual way, which
    // tells what is wrong with it.
    std::optional<body_paragraph_scan>& read = scan;
    bool well_formed = false;
    consume_while_inflating(
        pkg.package, main, limits::max_parsed_part_bytes, [&](const piece_source& pieces) {
            read.emplace(pkg.styles, extent);
            well_formed = stream_well_formed_xml(pieces, main.name, sax, &*read);
        });
    if (!well_formed) {
        consume_while_inflating(pkg.package, main, limits::max_parsed_part_bytes,
                                [&](const piece_source& pieces) {
                                    read.emplace(pkg.styles, extent);
                                    stream_xml(pieces, main.name, sax, &*read);
                                });
    }
    if (!read->root_error.empty()) {
        throw error("not a WordprocessingML document: " + main.name + ": " + read->root_error);
    }
    if (!read->body_done) {
        throw error("not a WordprocessingML document: " + main.name + " has no w:body");
    }
}

}  // namespace

style_census read_style_census(const std::filesystem::path& path) {
    scanned_body body(path, census_extent::everything);
    body_paragraph_scan& scan = *body.scan;
    const std::size_t first_part = scan.body_elements > 0 ? 1 : 0;
    std::array<style_census::break_positions, lowest_outline_level> headings;
    for (std::size_t n = 0; n < headings.size(); ++n) {
        headings[n] = {scan.heading_cuts[n].breaks(), first_part + scan.heading_begins[n]};
    }
    return {.names = style_list_names(body.pkg.styles, scan.style_ids),
            .cuts_by_id = std::move(scan.cuts_by_id),
            .body_elements = scan.body_elements,
            .section_breaks = {scan.section_cuts.breaks(), first_part + scan.section_begins},
            .page_breaks = {scan.page_cuts.breaks(), first_part + scan.page_begins},
            .headings = headings,
            .styles = std::move(body.pkg.styles)};
}

std::vector<std::string> read_style_list(const std::filesystem::path& path) {
    const scanned_body body(path, census_extent::names);
    return style_list_names(body.pkg.styles, body.scan->style_ids);
}

}  // namespace quirelane::document
