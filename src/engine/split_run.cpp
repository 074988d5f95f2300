#include "engine/split_run.h"

#include <exception>
#include <optional>

#include "document/error.h"
#include "document/main_part_template.h"
#include "document/section_properties.h"
#include "document/styles.h"
#include "document/xml_names.h"
#include "engine/part_pipeline.h"
#include "engine/run_plan.h"
#include "engine/standalone.h"

namespace quirelane::engine {
namespace {

// What a run that makes its parts stand alone keeps beside its plan.
struct standalone_run {
    standalone_run(const document::wordml_document& d, standalone_plan p)
        : document(d), plan(std::move(p)), parts(d.parts()) {}

    const document::wordml_document& document;
    standalone_plan plan;
    standalone_parts parts;
};

// The second reading of the body: each element, its sections made continuous, goes as text to
// the part it belongs to, and a part is saved as soon as the next one begins. Progress and the
// stop flag are looked at once per element, as the plan numbers them.
class part_writer final : public document::child_observer, public document::child_text_sink {
  public:
    part_writer(const run_request& request, const body_plan& plan,
                const document::main_part_template& main_part, part_pipeline& pipeline,
                const standalone_run* standalone)
        : request_(request),
          plan_(plan),
          main_part_(main_part),
          pipeline_(pipeline),
          standalone_(standalone) {}

    void parent_started(std::string_view ns) override {
        ns_ = std::string(ns);
        if (standalone_) {
            editor_.emplace(standalone_->plan, ns_, standalone_->document.parts());
        }
    }

    void start(int depth, std::string_view local_name, std::string_view ns,
               const document::sax_attributes&) override {
        if (depth != 0) return;
        if (!request_.is_running.load()) throw stopped{};
        // The body has more elements than it had when it was planned.
        if (index_ >= plan_.total) throw error(changed_source_description);
        if (next_part_ < plan_.parts.size() && plan_.parts[next_part_].first_element == index_) {
            if (next_part_ > 0) save_part();
            begin_part(plan_.parts[next_part_++]);
        }
        // A body-level w:sectPr is one of those every part ends with, and is not repeated.
        skipping_ = !plan_.body_section_properties.empty() && local_name == "sectPr" && ns == ns_;
    }
    void end(int, std::string_view, std::string_view) override {}
    void text(int, std::string_view) override {}

    void element_started(xmlNode* element) override {
        if (editor_) editor_->element_started(element);
    }
    bool element_ended(xmlNode* element) override {
        if (document::is_element(element, ns_, "sectPr")) {
            document::make_section_continuous(element);
        }
        return !editor_ || editor_->element_ended(element);
    }
    bool keep_whole(const xmlNode* element) const override {
        return document::is_element(element, ns_, "sectPr");
    }
    void piece(std::string_view text) override {
        if (!skipping_) pipeline_.append(text);
    }
    void child_done() override {
        request_.receiver.progress(progress_value(index_++, plan_.total));
    }

    // After the last element: the last part is saved unless the run was stopped.
    void finish() {
        if (index_ != plan_.total) throw error(changed_source_description);
        if (request_.is_running.load() && open_) {
            save_part();
        } else {
            pipeline_.abandon_part();
        }
    }

    int file_count() const { return file_count_; }

  private:
    // A part's main part: everything before the body's content, the body's own section
    // properties but the last, its elements, the last section properties, and the rest.
    void begin_part(const planned_part& part) {
        document::copy_changes changes;
        if (standalone_) {
            changes.replaced = standalone_->parts.replaced(standalone_->plan.parts[part_number()]);
        }
        pipeline_.begin_part(part.file_name, std::move(changes));
        if (editor_) editor_->begin_part(part_number());
        open_ = true;
        pipeline_.append(main_part_.before_body_content());
        if (standalone_) return;
        const auto& sections = plan_.body_section_properties;
        for (std::size_t s = 0; s + 1 < sections.size(); ++s) pipeline_.append(sections[s]);
    }

    // The part being written, from 0.
    std::size_t part_number() const { return next_part_ - 1; }

    void save_part() {
        if (standalone_) {
            // A part on its own ends with the section properties of its own last section.
            pipeline_.append(final_section_text(standalone_->plan.parts[part_number()]));
        } else if (!plan_.body_section_properties.empty()) {
            pipeline_.append(plan_.body_section_properties.back());
        }
        pipeline_.append(main_part_.after_body_content());
        pipeline_.save_part(request_.output_folder());
        open_ = false;
        ++file_count_;
    }

    const run_request& request_;
    const body_plan& plan_;
    const document::main_part_template& main_part_;
    part_pipeline& pipeline_;
    const standalone_run* standalone_;
    std::optional<standalone_editor> editor_;
    std::string ns_;
    std::size_t index_ = 0;
    std::size_t next_part_ = 0;
    bool skipping_ = false;
    bool open_ = false;
    int file_count_ = 0;
};

// Reads the plan of the request's run, and what a standalone run needs beside it; every entry
// is inflated and checked once before any is copied into a part.
run_plan plan_request(const run_request& request, const stop_request& stop,
                      std::optional<standalone_plan>* standalone = nullptr) {
    auto package = document::wordml_package::open(request.source);
    const std::string target_id =
        document::style_id_for_display_name(package.styles, request.style_name);
    std::optional<standalone_census> census;
    plan_extension extension;
    if (standalone) {
        auto& c = census.emplace(package);
        extension.observer = &c;
        extension.capture = [&c](int depth, std::string_view local_name, std::string_view ns) {
            return c.capture(depth, local_name, ns);
        };
        extension.take_captured = [&c](document::xml_node_ptr element) {
            c.take_captured(std::move(element));
        };
        extension.take_body_section = [&c](xmlNode* element) { c.take_body_section(element); };
    }
    run_plan plan = plan_run(std::move(package), target_id, stop, extension);
    plan.document.package().verify_all(stop);
    if (standalone) *standalone = census->plan(plan.body);
    return plan;
}

}  // namespace

void run_process(const run_request& request) {
    run_receiver& receiver = request.receiver;
    // Reading and checking ask this often, so that a stop takes effect in every phase.
    const stop_request stop = [&request] { return !request.is_running.load(); };
    int file_count = 0;
    try {
        std::optional<standalone_plan> standalone;
        const run_plan plan =
            plan_request(request, stop, request.standalone ? &standalone : nullptr);
        const document::main_part_template main_part(plan.document);
        std::optional<standalone_run> standalone_parts_of_run;
        if (standalone) {
            standalone_parts_of_run.emplace(plan.document, std::move(*standalone));
        }
        part_pipeline pipeline(plan.document.package(), plan.document.main_part(), request.files,
                               request.output_folder);
        part_writer writer(request, plan.body, main_part, pipeline,
                           standalone_parts_of_run ? &*standalone_parts_of_run : nullptr);
        document::child_stream body;
        body.observer = &writer;
        body.text = &writer;
        try {
            plan.document.read_body_again(body, stop);
            writer.finish();
        } catch (const stopped&) {
            // The part being gathered is dropped; those saved before still take their names.
            pipeline.abandon_part();
        }
        pipeline.finish();
        file_count = writer.file_count();
    } catch (const stopped&) {
        // Stopped while reading: nothing is written.
    } catch (const std::exception& e) {
        receiver.failed(description(e));
        return;
    }
    receiver.finished(file_count);
}

void plan_process(const run_request& request,
                  const std::function<void(const std::string& file_name)>& on_part) {
    run_receiver& receiver = request.receiver;
    const stop_request stop = [&request] { return !request.is_running.load(); };
    int file_count = 0;
    try {
        const run_plan plan = plan_request(request, stop);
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
