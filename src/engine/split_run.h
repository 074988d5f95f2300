#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "engine/run_request.h"

namespace quirelane::engine {

// One split run: opens the request's source, cuts its body where the request says (before every
// body-level paragraph whose first style reference is one of the chosen styles' ids, or at every
// section or page break) and writes each piece as a part into the output folder. Reports through
// the request's receiver: one progress notice per body element, then finished with the number of
// parts written, or failed with the description of whatever ended the run. Stops before the next
// element once is_running is cleared. Never throws.
void run_process(const run_request& request);

// The same run with nothing written and no folder asked for: each part's file name is handed to
// `on_part` in order.
void name_parts(const run_request& request,
                const std::function<void(const std::string& file_name)>& on_part);
// The same, told to `receiver` instead of the request's own (a look ahead that the run's own
// receiver must not hear of).
void name_parts(const run_request& request, run_receiver& receiver,
                const std::function<void(const std::string& file_name)>& on_part);

// The progress value after element `i` of `total`: (i / total) * 100 in double precision,
// truncated.
int progress_value(std::size_t i, std::size_t total);

}  // namespace quirelane::engine
