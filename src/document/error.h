#pragma once

#include <stdexcept>
#include <string>

namespace quirelane {

// Every failure the document layer and the engine report. The message says what failed and
// where, in the words of the library or system call that failed.
class error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace quirelane
