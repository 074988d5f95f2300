#pragma once

#include <string>

namespace quirelane::engine {

// Receives a run's notices, on the run's own thread. A receiver that drives a window must only
// hand them on to the window's thread.
class run_receiver {
  public:
    virtual ~run_receiver() = default;
    // After each body element: the whole percentage of elements handled before it, 0 to 99.
    virtual void progress(int val) = 0;
    // Once, at the end of a run that walked every element or was stopped.
    virtual void finished(int count) = 0;
    // Once, when a failure ends the run; no finished notice follows.
    virtual void failed(const std::string& description) = 0;
};

}  // namespace quirelane::engine
