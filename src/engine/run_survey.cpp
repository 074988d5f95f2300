#include "engine/run_survey.h"

#include <optional>

#include "document/wordml/body_breaks.h"
#include "document/wordml/file_extension.h"
#include "document/wordml/paragraph_styles.h"
#include "document/wordml/section_properties.h"
#include "document/xml/element_serialiser.h"
#include "document/xml/xml_names.h"
#include "engine/field_crossings.h"
#include "engine/output_naming.h"
#include "engine/part_namer.h"
#include "engine/range_markers.h"
#include "engine/title_builder.h"

namespace quirelane::engine {
namespace {

// The text of a paragraph not yet known to name a part is held up to this much; beyond it, it
// goes through a title builder in case it does.
constexpr std::size_t held_paragraph_text = 64 * 1024;

// Finds the cuts and the parts' titles as the body streams by. A paragraph is a cut when the
// first w:pStyle with a w:val below it names the target; it names its part when it is the
// part's first paragraph with text. Only the text of paragraphs that may name a part is looked
// at, and only as much of it as can still change the name.
class survey_observer final : public document::child_observer {
  public:
    survey_observer(body_survey& plan, const cut_rule& rule,
                    const document::page_break_styles& page_styles,
                    const document::outline_styles& outlines, std::string_view extension,
                    const stop_request& stop)
        : plan_(plan),
          rule_(rule),
          page_styles_(page_styles),
          outlines_(outlines),
          extension_(extension),
          stop_(stop) {
        if (rule_.breaks) cuts_.emplace(*rule_.breaks, rule_.outline_level);
    }

    void parent_started(std::string_view ns) override {
        ns_ = std::string(ns);
        if (rule_.breaks) {
            const bool at_levels = rule_.breaks == document::break_kind::outline_level;
            breaks_.emplace(page_styles_, ns_, at_levels ? &outlines_ : nullptr,
                            rule_.breaks == document::break_kind::laid_out_page);
        }
        styles_.emplace(ns_);
    }

    void start(int depth, std::string_view local_name, std::string_view ns,
               const document::sax_attributes& attributes) override {
        if (breaks_) breaks_->start(depth, local_name, ns, attributes);
        const auto reference = document::paragraph_style_reader::may_matter(depth, local_name)
                                   ? styles_->start(depth, local_name, ns, attributes)
                                   : std::nullopt;
        if (depth == 0) {
            if (stop_ && stop_()) throw stopped{};
            if (plan_.parts.empty()) plan_.parts.push_back({plan_.total, {}});
            index_ = plan_.total++;
            // The starts of ranges just before this element.
            starts_before_ = in_starts_ ? first_start_ : index_;
            const auto marker = ns == ns_ ? marker_kind(local_name) : std::nullopt;
            const bool is_start = marker && marker->second;
            if (is_start && !in_starts_) first_start_ = index_;
            in_starts_ = is_start;
            prior_content_ = last_content_;
            if (!marker) last_content_ = index_;
            // The element before ended a part.
            const bool body_section = local_name == "sectPr" && ns == ns_;
            bool begins = cuts_ && cuts_->begins_part(index_, body_section);
            if (rule_.starts_go_with_cut) {
                // The ends of ranges standing right after the element that ended a part stay
                // with it: the next part begins after them.
                const bool is_end = marker && !marker->second;
                if (begins && is_end) {
                    ends_before_part_ = true;
                    begins = false;
                } else if (ends_before_part_ && !is_end && !body_section) {
                    begins = true;
                }
                if (begins) ends_before_part_ = false;
            }
            if (begins) begin_piece(index_);
            content_before_ = prior_content_ && *prior_content_ >= piece_first_;
            in_paragraph_ = local_name == "p" && ns == ns_;
            // Whether a paragraph begins a part is known from its style reference, or at its
            // end when it is cut at a page break; at a section break, it never is.
            style_found_ =
                !in_paragraph_ || (cuts_ && rule_.breaks == document::break_kind::section);
            held_.clear();
            held_out_.reset();
            // A paragraph of a part still without a title may name it; its text is taken as
            // it comes.
            naming_ = in_paragraph_ && !part_has_title_;
            if (naming_) title_.emplace();
            return;
        }
        if (cuts_ || style_found_ || !reference) return;
        style_found_ = true;
        if (!rule_.style_ids.contains(*reference)) return;
        // A cut opens a part, which this paragraph may name.
        ++plan_.cuts;
        cut_here();
    }

    void end(int depth, std::string_view, std::string_view) override {
        if (depth != 0) {
            styles_->end(depth);
            if (breaks_) breaks_->end(depth);
            return;
        }
        // The style the list shows the paragraph under.
        if (styles_->in_paragraph() && !plan_.listed_style_ids.contains(styles_->listed_style())) {
            plan_.listed_style_ids.insert(styles_->listed_style());
        }
        if (breaks_) {
            breaks_->end(depth);
            if (cuts_->ends(index_, breaks_->breaks())) cut_here();
        }
        if (!naming_) return;
        if (title_->has_text()) {
            const int counter = static_cast<int>(plan_.parts.size());
            plan_.parts.back().file_name =
                part_file_name(counter, part_safe_name(*title_, counter), extension_);
            part_has_title_ = true;
        }
        naming_ = false;
        title_.reset();
    }

    void text(int depth, std::string_view text) override {
        if (breaks_) breaks_->text(depth, text);
        if (!in_paragraph_) return;
        if (naming_) {
            title_->add(text);
        } else if (!style_found_) {
            // Held until the paragraph turns out to be a cut, or not.
            if (held_out_) {
                held_out_->add(text);
            } else if (held_.size() + text.size() <= held_paragraph_text) {
                held_ += text;
            } else {
                held_out_.emplace();
                held_out_->add(held_);
                held_out_->add(text);
                held_.clear();
            }
        }
    }

    // Parts that no paragraph named are named from their number.
    void finish() {
        if (cuts_) plan_.cuts = cuts_->breaks();
        if (!plan_.parts.empty() && last_content_ &&
            *last_content_ >= plan_.parts.back().first_element) {
            plan_.parts.back().last_content = last_content_;
        }
        for (std::size_t k = 0; k < plan_.parts.size(); ++k) {
            if (plan_.parts[k].file_name.empty()) {
                const int counter = static_cast<int>(k + 1);
                plan_.parts[k].file_name =
                    part_file_name(counter, part_safe_name("", counter), extension_);
            }
        }
    }

  private:
    // A piece the cuts make begins at `first`, at or before the element being read: a part
    // begins there too at every `every`-th piece. Whether it does.
    bool begin_piece(std::size_t first) {
        piece_first_ = first;
        if (++pieces_ % rule_.every != 0) return false;
        begin_part(first);
        return true;
    }

    // A part begins at `first`, at or before the element being read; the elements between are
    // range markers.
    void begin_part(std::size_t first) {
        planned_part& last = plan_.parts.back();
        if (prior_content_ && *prior_content_ >= last.first_element) {
            last.last_content = prior_content_;
        }
        plan_.parts.push_back({first, {}});
        part_has_title_ = false;
    }

    // The paragraph being read begins a piece, and so a part that it may name, unless the
    // piece goes into the part before.
    void cut_here() {
        if (index_ > 0) {
            std::size_t first = index_;
            // Range markers alone make no piece: the piece they began takes the cut.
            if (rule_.starts_go_with_cut) first = content_before_ ? starts_before_ : piece_first_;
            if (first > piece_first_ && !begin_piece(first)) return;
        }
        if (piece_first_ != plan_.parts.back().first_element) return;
        part_has_title_ = false;
        if (!naming_) {
            naming_ = true;
            if (held_out_) {
                title_ = std::move(held_out_);
            } else {
                title_.emplace();
                title_->add(held_);
            }
            held_.clear();
        }
    }

    body_survey& plan_;
    const cut_rule& rule_;
    const document::page_break_styles& page_styles_;
    const document::outline_styles& outlines_;
    // The parts' file name extension, the source's kind of package.
    const std::string_view extension_;
    const stop_request& stop_;
    std::optional<document::break_reader> breaks_;
    std::optional<document::break_cuts> cuts_;
    std::string ns_;
    std::size_t index_ = 0;
    // The pieces the cuts have begun (the first, at the body's start, is number 0) and where
    // the last one begins.
    std::size_t pieces_ = 0;
    std::size_t piece_first_ = 0;
    // A run of range starts, the element of its first, and where the run before the element
    // being read began (the element itself when none stands right before it).
    bool in_starts_ = false;
    std::size_t first_start_ = 0;
    std::size_t starts_before_ = 0;
    // The last element other than a range marker, that before the element being read, and
    // whether the part being gathered held one before it.
    std::optional<std::size_t> last_content_;
    std::optional<std::size_t> prior_content_;
    bool content_before_ = false;
    // Range ends stand where a part was to begin; it begins after them.
    bool ends_before_part_ = false;
    bool in_paragraph_ = false;
    std::optional<document::paragraph_style_reader> styles_;
    bool style_found_ = true;
    bool part_has_title_ = false;
    bool naming_ = false;
    std::optional<title_builder> title_;
    std::string held_;
    std::optional<title_builder> held_out_;
};

// Hands every event to two observers, the plan's first.
class both_observers final : public document::child_observer {
  public:
    both_observers(document::child_observer& first, document::child_observer& second)
        : first_(first), second_(second) {}
    void parent_started(std::string_view ns) override {
        first_.parent_started(ns);
        second_.parent_started(ns);
    }
    void start(int depth, std::string_view local_name, std::string_view ns,
               const document::sax_attributes& attributes) override {
        first_.start(depth, local_name, ns, attributes);
        second_.start(depth, local_name, ns, attributes);
    }
    void end(int depth, std::string_view local_name, std::string_view ns) override {
        first_.end(depth, local_name, ns);
        second_.end(depth, local_name, ns);
    }
    void text(int depth, std::string_view text) override {
        first_.text(depth, text);
        second_.text(depth, text);
    }

  private:
    document::child_observer& first_;
    document::child_observer& second_;
};

// Marks the body's elements that hold a w:sectPr below them, and those that are one.
class section_finder final : public document::child_observer {
  public:
    explicit section_finder(body_survey& plan) : plan_(plan) {}
    void parent_started(std::string_view ns) override { ns_ = std::string(ns); }
    void start(int depth, std::string_view local_name, std::string_view ns,
               const document::sax_attributes&) override {
        const bool section = local_name == "sectPr" && ns == ns_;
        if (depth == 0) {
            plan_.holds_sections.push_back(false);
            plan_.body_section.push_back(section);
        } else if (section) {
            plan_.holds_sections.back() = true;
        }
    }
    void end(int, std::string_view, std::string_view) override {}
    void text(int, std::string_view) override {}

  private:
    body_survey& plan_;
    std::string ns_;
};

}  // namespace

run_survey survey_run(document::wordml_package package, const cut_rule& rule,
                      const stop_request& stop, const survey_extension& extension,
                      const part_naming& naming) {
    body_survey plan;
    const document::page_break_styles page_styles(package.styles);
    const document::outline_styles outlines(package.styles);
    const std::string extension_name(document::part_extension(package));
    survey_observer observer(plan, rule, page_styles, outlines, extension_name, stop);
    // The fields a cut crosses are found from the parts the plan has found.
    field_crossings fields(plan);
    both_observers survey_and_fields(observer, fields);
    // Where each element's sections are, for the parts copied as the source's bytes.
    section_finder sections(plan);
    both_observers surveyed(survey_and_fields, sections);
    // Names beyond the usual are found after the plan has seen each element.
    std::optional<part_namer> namer;
    std::optional<both_observers> surveyed_and_named;
    if (!naming.is_usual()) {
        surveyed_and_named.emplace(surveyed, namer.emplace(naming, plan));
    }
    document::child_observer& planned =
        surveyed_and_named ? static_cast<document::child_observer&>(*surveyed_and_named) : surveyed;
    std::optional<both_observers> both;
    document::element_serialiser serialiser;
    document::child_stream body;
    body.observer = &planned;
    body.offsets = &plan.offsets;
    if (extension.observer) body.observer = &both.emplace(planned, *extension.observer);
    body.capture = extension.capture;
    body.take_captured = extension.take_captured;
    // Only the body's own section properties are built: every part ends with them.
    body.build = [](std::string_view local_name, std::string_view ns) {
        return local_name == "sectPr" && document::is_main_namespace(ns);
    };
    body.take = [&](xmlNode* section) {
        const std::string_view ns = document::as_view(section->ns->href);
        if (ns != document::as_view(section->parent->ns->href)) return;
        if (extension.take_body_section) extension.take_body_section(section);
        document::make_sections_continuous(section, ns);
        plan.body_section_properties.emplace_back(serialiser.serialise(section->doc, section));
    };
    auto document = document::wordml_document::read(std::move(package), std::move(body), stop);
    observer.finish();
    if (namer) namer->name(plan, extension_name);
    return {std::move(document), std::move(plan)};
}

}  // namespace quirelane::engine
