#pragma once

namespace quirelane::document {

// Names the calling thread for whoever looks at the process (top -H, a debugger, a profiler),
// where the system has a call for it (Linux, macOS, Windows); elsewhere does nothing. Linux keeps
// the first 15 bytes of `name`.
void name_this_thread(const char* name) noexcept;

}  // namespace quirelane::document
