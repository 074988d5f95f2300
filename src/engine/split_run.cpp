#include "engine/split_run.h"

#include <algorithm>
#include <deque>
#include <exception>
#include <memory>
#include <optional>

#include "document/error.h"
#include "document/limits.h"
#include "document/package/entry_pipe.h"
#include "document/wordml/external_targets.h"
#include "document/wordml/main_part_template.h"
#include "document/wordml/package_selection.h"
#include "document/wordml/section_bytes.h"
#include "document/wordml/section_properties.h"
#include "document/wordml/style_list.h"
#include "document/wordml/styles.h"
#include "document/xml/xml_names.h"
#include "engine/body_slicer.h"
#include "engine/field_closing.h"
#include "engine/leading_page_break.h"
#include "engine/part_pipeline.h"
#include "engine/run_survey.h"
#include "engine/standalone/census.h"
#include "engine/standalone/editor.h"
#include "engine/standalone/lists.h"
#include "engine/standalone/notes.h"
#include "engine/standalone/stories.h"

namespace quirelane::engine {
namespace {

// What a run that makes its parts stand alone keeps beside its plan.
struct standalone_run {
    standalone_run(const document::wordml_document& d, standalone::census& census,
                   const body_survey& body, const stop_request& stop)
        : document(d),
          pruner(d.package(), d.main_part(), d.parts().manifest, stop),
          plan(census.decide_changes(body, pruner.main_relationship_ids())),
          numbering_part(
              *plan.numbering, d.parts(),
              std::any_of(plan.parts.begin(), plan.parts.end(),
                          [](const standalone::part_changes& p) { return !p.lists.empty(); }),
              stop),
          stories(d.package(), d.main_part(), plan, body, stop),
          // The type of the relationships that take links to other parts' files: relationship
          // types are named under the namespace of relationship ids.
          hyperlink_type(std::string(document::relationships_namespace_for(d.main_namespace())) +
                         "/hyperlink") {
        // What the main part refers to outside its body (an image of its background) stays in
        // every part.
        document::add_part_references(xmlDocGetRootElement(d.tree()), outside_body);
    }

    // The changes to the package's other entries that part `k` makes, written into a folder whose
    // reference to the source's folder is `source_folder` (see source_folder_from).
    document::copy_changes changes(std::size_t k, const std::string& source_folder) const {
        const standalone::part_changes& part = plan.parts[k];
        document::part_references refs = outside_body;
        standalone::add_section_relationship_ids(plan, k, refs.relationship_ids);
        plan.uses.add_to(k, refs);
        std::vector<document::added_relationship> links;
        for (const auto& [id, file] : part.links) links.push_back({id, hyperlink_type, file, true});
        const document::package_selection selection = pruner.select(refs, links, source_folder);

        document::copy_changes changes;
        const auto& entries = document.package().entries();
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (!selection.keep[i]) changes.left_out.insert(entries[i].name);
        }
        for (const auto& [index, bytes] : selection.replaced) {
            changes.replaced.emplace_back(entries[index].name, bytes);
        }
        if (auto numbering = numbering_part.for_part(part.lists, part.num_ids)) {
            if (!changes.left_out.contains(numbering->first)) {
                changes.replaced.push_back(std::move(*numbering));
            }
        }
        changes.added.assign(selection.added.begin(), selection.added.end());
        stories.edit(k, changes, hyperlink_type);
        return changes;
    }

    // The reference of the source's folder from the folder `request` writes parts to, asked only
    // when the source has external targets that resolve from its folder.
    std::string source_folder_from(const run_request& request) const {
        if (!pruner.has_folder_relative_targets()) return {};
        return document::folder_reference(std::filesystem::absolute(request.output_folder()),
                                          std::filesystem::absolute(request.source).parent_path());
    }

    const document::wordml_document& document;
    document::package_pruner pruner;
    standalone::run_changes plan;
    standalone::list_numbering numbering_part;
    standalone::story_parts stories;
    std::string hyperlink_type;
    document::part_references outside_body;
};

// The second reading of the body: each element, its sections made continuous, goes as text to
// the part it belongs to, and a part is saved as soon as the next one begins. Progress and the
// stop flag are looked at once per element, as the plan numbers them. Read through a
// body_slicer, the elements that nothing edits go as the bytes they stand in, and only the rest
// are built: in a part standing alone, those the plan edits too (see editor::leaves).
class part_writer final : public document::child_observer,
                          public document::child_text_sink,
                          public slice_receiver {
  public:
    part_writer(const run_request& request, const body_survey& plan,
                const document::main_part_template& main_part, part_pipeline& pipeline,
                const standalone_run* standalone)
        : request_(request),
          plan_(plan),
          main_part_(main_part),
          pipeline_(pipeline),
          standalone_(standalone) {}

    void parent_started(std::string_view ns) override {
        ns_ = std::string(ns);
        if (plan_.fields_cross_cuts) fields_.emplace(plan_.field_ends, ns_);
        if (standalone_) {
            editor_.emplace(standalone_->plan, ns_, standalone_->document.parts());
        }
        // A part on a page of its own needs no page break to begin with.
        if (standalone_ || request_.breaks == document::break_kind::page ||
            request_.breaks == document::break_kind::laid_out_page)
            leading_break_.emplace(ns_);
    }

    void start(int depth, std::string_view local_name, std::string_view ns,
               const document::sax_attributes&) override {
        // Copied elements begin as the slicer tells.
        if (depth != 0 || opening_) return;
        begin_element(local_name == "sectPr" && ns == ns_);
    }

    // The elements come through `slicer`, which copies them as they stand in the source.
    // Sections are made continuous on the elements' bytes where `prefix` alone names the
    // main namespace in the body; none: they are built.
    void copy_through(const body_slicer& slicer, std::optional<std::string> prefix) {
        opening_ = &slicer.opening();
        section_prefix_ = std::move(prefix);
    }

    element_reading element_begins(std::size_t index) override {
        // The parser has read the body's start.
        if (ns_.empty() || index != index_) {
            throw error("the body's elements cannot be copied as they stand");
        }
        begin_element(plan_.body_section[index]);
        const element_reading reading = reading_of(index);
        built_ = reading == element_reading::built;
        // The editor walks on past an element it does not see built.
        if (editor_ && reading == element_reading::copied) editor_->copied(index);
        return reading;
    }
    bool edit(std::string_view element) override {
        auto edited = document::sections_made_continuous(element, *section_prefix_);
        built_ = !edited;
        if (!edited) return false;
        if (editor_) editor_->copied(index_);
        if (!skipping_) pipeline_.append(*edited);
        return true;
    }
    void copy(std::string_view bytes) override {
        if (!skipping_) pipeline_.append(bytes);
    }
    void element_copied() override { child_done(); }
    std::size_t elements_done() const override { return index_; }
    void end(int, std::string_view, std::string_view) override {}
    void text(int, std::string_view) override {}

    void element_started(xmlNode* element) override {
        if (fields_) fields_->element_started(element);
        if (editor_) editor_->element_started(element);
        if (leading_break_) leading_break_->element_started(element);
    }
    bool element_ended(xmlNode* element) override {
        if (document::is_element(element, ns_, "sectPr")) {
            document::make_section_continuous(element);
        }
        bool kept = !editor_ || editor_->element_ended(element);
        kept = (!leading_break_ || leading_break_->element_ended(element)) && kept;
        return fields_ ? fields_->element_ended(element, kept) : kept;
    }
    bool keep_whole(const xmlNode* element) const override {
        return document::is_element(element, ns_, "sectPr");
    }
    void piece(std::string_view text) override {
        if (!skipping_) pipeline_.append(text);
    }
    // An element's notice waits until every part that ends before it has its name, so that
    // the progress told never runs ahead of the parts on disk.
    void child_done() override {
        notices_.push_back({part_number(), progress_value(index_++, plan_.total)});
        parts_named(pipeline_.named());
    }

    // Tells the notices that `named` parts with their names allow; none once stopped.
    void parts_named(std::size_t named) {
        while (!notices_.empty() && notices_.front().parts_before <= named &&
               request_.is_running.load()) {
            request_.receiver.progress(notices_.front().value);
            notices_.pop_front();
        }
    }

    // After the last element: the last part is saved unless the run was stopped. As a run on
    // one thread would, it first tells the last element's notice, once the parts before it have
    // their names, and then looks at the stop.
    void finish() {
        if (index_ != plan_.total) throw error(changed_source_description);
        if (open_) pipeline_.wait_until_named(part_number());
        if (request_.is_running.load() && open_) {
            complete_part();
        } else {
            pipeline_.abandon_part();
        }
    }

  private:
    // How body element `index`, which begins, is read.
    element_reading reading_of(std::size_t index) const {
        if (skipping_) return element_reading::copied;
        // At a part's beginning, the page break it opens without.
        if (leading_break_ && leading_break_->looking()) return element_reading::built;
        if (editor_ && !editor_->leaves(index, built_)) return element_reading::built;
        if (!plan_.holds_sections[index]) return element_reading::copied;
        // Sections are made continuous on the bytes of an element of usual size.
        const auto& offsets = plan_.offsets;
        return section_prefix_ && offsets.ends[index] - offsets.starts[index] <= edited_bytes
                   ? element_reading::edited
                   : element_reading::built;
    }

    // A body element begins; `body_section`: it is a w:sectPr of the body's own.
    void begin_element(bool body_section) {
        if (!request_.is_running.load()) throw stopped{};
        // The body has more elements than it had when it was planned.
        if (index_ >= plan_.total) throw error(changed_source_description);
        if (next_part_ < plan_.parts.size() && plan_.parts[next_part_].first_element == index_) {
            if (next_part_ > 0) complete_part();
            begin_part(plan_.parts[next_part_++]);
        }
        // A body-level w:sectPr is one of those every part ends with, and is not repeated.
        skipping_ = !plan_.body_section_properties.empty() && body_section;
    }

    // A progress notice waiting for the parts before its element's part to take their names.
    struct notice {
        std::size_t parts_before = 0;
        int value = 0;
    };

    // A part's main part: everything before the body's content, the body's own section
    // properties but the last, its elements, the last section properties, and the rest.
    void begin_part(const planned_part& part) {
        pipeline_.begin_part(
            part.file_name,
            standalone_
                ? standalone_->changes(part_number(), standalone_->source_folder_from(request_))
                : document::copy_changes{});
        if (editor_) editor_->begin_part(part_number());
        if (fields_) fields_->begin_part(part_number());
        if (leading_break_) leading_break_->begin_part(part_number());
        open_ = true;
        // Copied elements follow the source's own beginning, up to its body's start tag.
        pipeline_.append(opening_ ? *opening_ : main_part_.before_body_content());
        if (standalone_) return;
        const auto& sections = plan_.body_section_properties;
        for (std::size_t s = 0; s + 1 < sections.size(); ++s) pipeline_.append(sections[s]);
    }

    // The part being written, from 0.
    std::size_t part_number() const { return next_part_ - 1; }

    void complete_part() {
        if (standalone_) {
            // A part on its own ends with the section properties of its own last section.
            pipeline_.append(standalone::final_section_text(standalone_->plan, part_number()));
        } else if (!plan_.body_section_properties.empty()) {
            pipeline_.append(plan_.body_section_properties.back());
        }
        pipeline_.append(main_part_.after_body_content());
        pipeline_.complete_part(request_.output_folder());
        open_ = false;
    }

    const run_request& request_;
    const body_survey& plan_;
    const document::main_part_template& main_part_;
    part_pipeline& pipeline_;
    const standalone_run* standalone_;
    std::optional<standalone::editor> editor_;
    std::optional<field_closing> fields_;  // every part's complex fields whole
    std::optional<leading_page_break_remover> leading_break_;
    std::string ns_;
    const std::string* opening_ = nullptr;  // reading through a body_slicer: the source's opening
    std::optional<std::string> section_prefix_;
    // An element holding sections is edited as bytes up to this size, held whole meanwhile.
    static constexpr std::uint64_t edited_bytes = 1 << 20;
    std::size_t index_ = 0;
    std::size_t next_part_ = 0;
    bool skipping_ = false;
    bool built_ = false;  // the element being read (or the last) is built
    bool open_ = false;
    std::deque<notice> notices_;
};

// The one prefix the main namespace has where the body stands, which an element's bytes then
// name it with unless they declare namespaces of their own; none when the body sees it under
// two names, or as the default namespace.
std::optional<std::string> main_namespace_prefix(const document::wordml_document& d) {
    std::vector<const xmlNs*> declared;
    for (const xmlNode* n = d.body(); n && n->type == XML_ELEMENT_NODE; n = n->parent) {
        for (const xmlNs* ns = n->nsDef; ns; ns = ns->next) declared.push_back(ns);
    }
    const auto prefix_of = [](const xmlNs* ns) {
        return ns->prefix ? std::string(document::as_view(ns->prefix)) : std::string();
    };
    std::optional<std::string> prefix;
    for (const xmlNs* ns : declared) {
        if (!ns->href || document::as_view(ns->href) != d.main_namespace()) continue;
        if (prefix) return std::nullopt;
        prefix = prefix_of(ns);
    }
    if (!prefix || prefix->empty()) return std::nullopt;
    // Declared once for the main namespace, and never for another.
    const auto uses = std::count_if(declared.begin(), declared.end(),
                                    [&](const xmlNs* ns) { return prefix_of(ns) == *prefix; });
    if (uses != 1) return std::nullopt;
    return prefix;
}

// Whether the second reading may copy the body's elements as they stand: the first found where
// each stands, and only elements of their own need a tree (the sections made continuous, a
// leading page break, what a standalone plan edits). A field that a cut crosses is mended
// across the whole body: that reads every element as a tree.
bool copies_elements(const body_survey& plan, const standalone_run* standalone) {
    // A body without elements (<w:body/> among them) has nothing to copy.
    const auto for_each_element = [&plan](std::size_t size) { return size == plan.total; };
    return plan.total > 0 && !plan.fields_cross_cuts && plan.offsets.exact &&
           for_each_element(plan.offsets.ends.size()) &&
           for_each_element(plan.holds_sections.size()) &&
           for_each_element(plan.body_section.size()) &&
           (!standalone || (for_each_element(standalone->plan.edited_elements.size()) &&
                            for_each_element(standalone->plan.inside_field.size()) &&
                            for_each_element(standalone->plan.walks.size())));
}

// A run's plan, with what a standalone run keeps beside it.
struct request_survey {
    run_survey plan;
    std::unique_ptr<standalone_run> standalone;
};

// Whether the request's run asks for what its document does not offer: a style name the style
// list does not show, or breaks of a kind its body has none of.
bool asks_what_is_not_offered(const run_request& request, const run_survey& plan) {
    if (request.breaks) return plan.body.cuts == 0;
    const std::vector<std::string> listed =
        document::style_list_names(plan.document.styles(), plan.body.listed_style_ids);
    const auto unlisted = [&listed](const std::string& name) {
        return !std::binary_search(listed.begin(), listed.end(), name);
    };
    return std::any_of(request.style_names.begin(), request.style_names.end(), unlisted);
}

// Reads the plan of the request's run, and what a standalone run needs beside it; every entry
// is inflated and checked once before any is copied into a part.
request_survey survey_request(const run_request& request, const stop_request& stop) {
    auto package = document::wordml_package::open(request.source);
    cut_rule rule{.style_ids = {},
                  .breaks = request.breaks,
                  .starts_go_with_cut = request.standalone,
                  .outline_level = request.outline_level,
                  .every = std::max<std::size_t>(request.every, 1)};
    if (!request.breaks) {
        for (const auto& name : request.style_names) {
            rule.style_ids.insert(document::style_id_for_display_name(package.styles, name));
        }
    }
    std::optional<standalone::census> census;
    survey_extension extension;
    if (request.standalone) extension = census.emplace(package, stop).extension();
    request_survey r{survey_run(std::move(package), rule, stop, extension, request.naming),
                     nullptr};
    if (request.describe_refusal && asks_what_is_not_offered(request, r.plan)) {
        if (auto description = request.describe_refusal()) throw error(*description);
    }
    if (auto why = name_count_error(request.naming, r.plan.body.parts.size())) throw error(*why);
    r.plan.document.package().verify_all(stop);
    if (census)
        r.standalone =
            std::make_unique<standalone_run>(r.plan.document, *census, r.plan.body, stop);
    return r;
}

}  // namespace

void run_process(const run_request& request) {
    run_receiver& receiver = request.receiver;
    // Reading and checking ask this often, so that a stop takes effect in every phase.
    const stop_request stop = [&request] { return !request.is_running.load(); };
    int file_count = 0;
    try {
        std::vector<document::named_file> kept;
        for (const auto& path : request.kept_files) {
            kept.push_back(document::named_file::look_at(path));
        }
        const request_survey planned = survey_request(request, stop);
        const run_survey& plan = planned.plan;
        receiver.planned(static_cast<int>(plan.body.parts.size()));
        const document::main_part_template main_part(plan.document);
        part_writer* writer_told = nullptr;  // the writer below, once it is made
        part_pipeline pipeline(
            plan.document.package(), plan.document.main_part(), request.files,
            request.output_folder,
            request.writers > 0 ? request.writers : part_pipeline::default_writers(),
            std::move(kept), stop, [&writer_told](std::size_t named) {
                if (writer_told) writer_told->parts_named(named);
            });
        part_writer writer(request, plan.body, main_part, pipeline, planned.standalone.get());
        writer_told = &writer;
        document::child_stream body;
        body.observer = &writer;
        body.text = &writer;
        try {
            try {
                if (copies_elements(plan.body, planned.standalone.get())) {
                    document::consume_while_inflating(
                        plan.document.package(), plan.document.main_part(),
                        document::limits::max_parsed_part_bytes,
                        [&](const document::piece_source& inflated) {
                            body_slicer slicer(inflated, plan.body.offsets,
                                               main_part.after_body_content(), writer);
                            writer.copy_through(slicer, main_namespace_prefix(plan.document));
                            plan.document.read_body_from(
                                [&slicer](std::string_view& piece) { return slicer.next(piece); },
                                body);
                        },
                        stop);
                } else {
                    plan.document.read_body_again(body, stop);
                }
                writer.finish();
            } catch (const stopped&) {
                // Every part that has not taken its name is dropped, however many wait.
                pipeline.abandon_part();
            }
            pipeline.finish();
        } catch (const stopped&) {
        }
        file_count = static_cast<int>(pipeline.named());
    } catch (const stopped&) {
        // Stopped while reading: nothing is written.
    } catch (const std::exception& e) {
        receiver.failed(description(e));
        return;
    }
    receiver.finished(file_count);
}

void name_parts(const run_request& request,
                const std::function<void(const std::string& file_name)>& on_part) {
    name_parts(request, request.receiver, on_part);
}

void name_parts(const run_request& request, run_receiver& receiver,
                const std::function<void(const std::string& file_name)>& on_part) {
    const stop_request stop = [&request] { return !request.is_running.load(); };
    int file_count = 0;
    try {
        const run_survey plan = std::move(survey_request(request, stop).plan);
        const auto& parts = plan.body.parts;
        std::size_t next_part = 0;
        std::size_t i = 0;
        for (; i < plan.body.total; ++i) {
            if (!request.is_running.load()) break;
            if (next_part < parts.size() && parts[next_part].first_element == i) {
                if (next_part > 0) on_part(parts[file_count++].file_name);
                ++next_part;
            }
            receiver.progress(progress_value(i, plan.body.total));
        }
        if (request.is_running.load() && next_part > 0) on_part(parts[file_count++].file_name);
    } catch (const stopped&) {
    } catch (const std::exception& e) {
        receiver.failed(description(e));
        return;
    }
    receiver.finished(file_count);
}

int progress_value(std::size_t i, std::size_t total) {
    return static_cast<int>(static_cast<double>(i) / static_cast<double>(total) * 100.0);
}

}  // namespace quirelane::engine
