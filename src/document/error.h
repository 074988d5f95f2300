#pragma once

#include <functional>
#include <new>
#include <stdexcept>
#include <string>

namespace quirelane {

// Every failure the document layer and the engine report. The message says what failed and
// where, in the words of the library or system call that failed.
class error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// What a run says when its source was written to while it ran.
inline constexpr const char* changed_source_description =
    "the source document changed during the run";

// The text a failure is reported with: its own, or "out of memory" for a failed allocation,
// whose own text names no cause a reader understands.
inline std::string description(const std::exception& e) {
    if (dynamic_cast<const std::bad_alloc*>(&e)) return "out of memory";
    return e.what();
}

// Thrown by long reading work when its caller asked it to stop; not a failure.
class stopped : public std::exception {
  public:
    const char* what() const noexcept override { return "stopped"; }
};

// Asked now and then by long work: true when it must stop (and throw quirelane::stopped).
using stop_request = std::function<bool()>;

}  // namespace quirelane
