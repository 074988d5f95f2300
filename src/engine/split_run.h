#pragma once

#include <functional>
#include <string>
#include <vector>

#include "document/styles.h"
#include "engine/app_state.h"
#include "engine/run_receiver.h"

namespace quirelane::engine {

// One split run: opens the document at the state's input_file, cuts its body before every
// body-level paragraph whose first style reference is the chosen style's id, and writes each
// piece as a part into the state's output_dir. Reports through `receiver`: one progress notice
// per body element, then finished with the number of parts written, or failed with the
// description of whatever ended the run. Stops before the next element once is_running is
// cleared. Never throws.
void run_process(const std::string& target_style_name, app_state& state, run_receiver& receiver);

// The same run with nothing written: each part's file name is handed to `on_part` in order.
void plan_process(const std::string& target_style_name, app_state& state, run_receiver& receiver,
                  const std::function<void(const std::string& file_name)>& on_part);

// The style id a run cuts at: the id of the first style whose display name is `name`, else
// `name` without its spaces.
std::string resolve_target_id(const std::vector<document::style>& styles, const std::string& name);

// The progress value after element `i` of `total`: (i / total) * 100 in double precision,
// truncated.
int progress_value(std::size_t i, std::size_t total);

}  // namespace quirelane::engine
