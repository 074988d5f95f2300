#include "engine/split_run.h"

#include <exception>
#include <span>

#include "document/wordml_document.h"
#include "document/xml_names.h"
#include "document/xpath_query.h"
#include "engine/part_writer.h"

namespace quirelane::engine {
namespace {

using part_action = std::function<void(const part_writer&, std::span<xmlNode* const>, int)>;

void run(const std::string& target_style_name, app_state& state, run_receiver& receiver,
         const part_action& emit) {
    int file_count = 0;
    try {
        const auto doc = document::wordml_document::open(state.input_file());
        // Every entry is inflated and checked once before any is copied into a part.
        doc.package().verify_all();
        const std::string target_id = resolve_target_id(doc.styles(), target_style_name);
        const std::vector<xmlNode*> all_elements = doc.body_elements();
        const std::size_t total = all_elements.size();
        const part_writer writer(doc);

        std::vector<xmlNode*> current_batch;
        for (std::size_t i = 0; i < total; ++i) {
            if (!state.is_running.load()) break;
            xmlNode* el = all_elements[i];
            // The paragraph's first style reference: the first w:pStyle/@w:val below it.
            const bool is_cut =
                document::is_element(el, doc.main_namespace(), "p") &&
                document::first_descendant_attribute(el, doc.main_namespace(), "pStyle", "val") ==
                    target_id;
            if (is_cut && !current_batch.empty()) {
                ++file_count;
                emit(writer, current_batch, file_count);
                current_batch.clear();
            }
            current_batch.push_back(el);
            receiver.progress(progress_value(i, total));
        }
        if (state.is_running.load() && !current_batch.empty()) {
            ++file_count;
            emit(writer, current_batch, file_count);
        }
    } catch (const std::exception& e) {
        receiver.failed(e.what());
        return;
    }
    receiver.finished(file_count);
}

}  // namespace

void run_process(const std::string& target_style_name, app_state& state, run_receiver& receiver) {
    run(target_style_name, state, receiver,
        [&state](const part_writer& writer, std::span<xmlNode* const> batch, int counter) {
            writer.save_part(batch, counter, state);
        });
}

void plan_process(const std::string& target_style_name, app_state& state, run_receiver& receiver,
                  const std::function<void(const std::string& file_name)>& on_part) {
    run(target_style_name, state, receiver,
        [&on_part](const part_writer& writer, std::span<xmlNode* const> batch, int counter) {
            on_part(writer.file_name(batch, counter));
        });
}

std::string resolve_target_id(const std::vector<document::style>& styles,
                              const std::string& name) {
    for (const auto& s : styles) {
        if (s.name && *s.name == name) return s.id;
    }
    std::string id;
    for (char c : name) {
        if (c != ' ') id += c;
    }
    return id;
}

int progress_value(std::size_t i, std::size_t total) {
    return static_cast<int>(static_cast<double>(i) / static_cast<double>(total) * 100.0);
}

}  // namespace quirelane::engine
