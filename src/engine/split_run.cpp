#include "engine/split_run.h"

#include <exception>
#include <span>

#include "engine/part_writer.h"
#include "engine/run_source.h"

namespace quirelane::engine {
namespace {

using part_action = std::function<void(const part_writer&, std::span<const body_element>, int)>;

void run(const std::string& target_style_name, app_state& state, run_receiver& receiver,
         const part_action& emit) {
    int file_count = 0;
    try {
        const run_source source = read_run_source(state.input_file(), target_style_name);
        // Every entry is inflated and checked once before any is copied into a part.
        source.document.package().verify_all();
        const std::span<const body_element> all_elements = source.elements;
        const std::size_t total = all_elements.size();
        const part_writer writer(source);

        // The batch being gathered is all_elements[batch_start, i).
        std::size_t batch_start = 0;
        std::size_t i = 0;
        for (; i < total; ++i) {
            if (!state.is_running.load()) break;
            if (all_elements[i].is_cut && i > batch_start) {
                ++file_count;
                emit(writer, all_elements.subspan(batch_start, i - batch_start), file_count);
                batch_start = i;
            }
            receiver.progress(progress_value(i, total));
        }
        if (state.is_running.load() && i > batch_start) {
            ++file_count;
            emit(writer, all_elements.subspan(batch_start, i - batch_start), file_count);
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
        [&state](const part_writer& writer, std::span<const body_element> batch, int counter) {
            writer.save_part(batch, counter, state);
        });
}

void plan_process(const std::string& target_style_name, app_state& state, run_receiver& receiver,
                  const std::function<void(const std::string& file_name)>& on_part) {
    run(target_style_name, state, receiver,
        [&on_part](const part_writer& writer, std::span<const body_element> batch, int counter) {
            on_part(writer.file_name(batch, counter));
        });
}

std::string resolve_target_id(const std::vector<document::style>& styles, const std::string& name) {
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
