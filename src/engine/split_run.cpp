#include "engine/split_run.h"

#include <exception>
#include <span>

#include "document/error.h"
#include "engine/part_writer.h"
#include "engine/run_source.h"

namespace quirelane::engine {
namespace {

using part_action = std::function<void(const part_writer&, std::span<const body_element>, int)>;

void run(const run_request& request, const part_action& emit) {
    run_receiver& receiver = request.receiver;
    int file_count = 0;
    // Reading and checking ask this often, so that a stop takes effect in every phase.
    const stop_request stop = [&request] { return !request.is_running.load(); };
    try {
        const run_source source = read_run_source(request.source, request.style_name, stop);
        // Every entry is inflated and checked once before any is copied into a part.
        source.document.package().verify_all(stop);
        const std::span<const body_element> all_elements = source.elements;
        const std::size_t total = all_elements.size();
        const part_writer writer(source);

        // The batch being gathered is all_elements[batch_start, i).
        std::size_t batch_start = 0;
        std::size_t i = 0;
        for (; i < total; ++i) {
            if (!request.is_running.load()) break;
            if (all_elements[i].is_cut && i > batch_start) {
                ++file_count;
                emit(writer, all_elements.subspan(batch_start, i - batch_start), file_count);
                batch_start = i;
            }
            receiver.progress(progress_value(i, total));
        }
        if (request.is_running.load() && i > batch_start) {
            ++file_count;
            emit(writer, all_elements.subspan(batch_start, i - batch_start), file_count);
        }
    } catch (const stopped&) {
        // Stopped while reading: nothing more is written, as after a stop between elements.
    } catch (const std::exception& e) {
        receiver.failed(description(e));
        return;
    }
    receiver.finished(file_count);
}

}  // namespace

void run_process(const run_request& request) {
    run(request,
        [&request](const part_writer& writer, std::span<const body_element> batch, int counter) {
            writer.save_part(batch, counter, request.output_folder(), request.files);
        });
}

void plan_process(const run_request& request,
                  const std::function<void(const std::string& file_name)>& on_part) {
    run(request, [&on_part](const part_writer& writer, std::span<const body_element> batch,
                            int counter) { on_part(writer.file_name(batch, counter)); });
}

int progress_value(std::size_t i, std::size_t total) {
    return static_cast<int>(static_cast<double>(i) / static_cast<double>(total) * 100.0);
}

}  // namespace quirelane::engine
