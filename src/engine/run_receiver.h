#pragma once

#include <string>

namespace quirelane::engine {

// Receives a run's notices, on the run's own thread. A receiver that drives a window must only
// hand them on to the window's thread.
class run_receiver {
  public:
    virtual ~run_receiver() = default;
    // Once the run knows how many parts it writes, before its first progress; a run stopped or
    // failed before then gives none.
    virtual void planned(int parts) { (void)parts; }
    // After each body element, once every part that ends before it has taken its name: the
    // whole percentage of elements handled before it, 0 to 99.
    virtual void progress(int val) = 0;
    // Once, at the end of a run that walked every element or was stopped: the number of parts
    // that took their names.
    virtual void finished(int count) = 0;
    // Once, when a failure ends the run; no finished notice follows.
    virtual void failed(const std::string& description) = 0;
};

}  // namespace quirelane::engine
