#include "document/thread_name.h"

#include <pthread.h>

namespace quirelane::document {

void name_this_thread(const char* name) noexcept {
#if defined(__linux__)
    ::pthread_setname_np(::pthread_self(), name);
#elif defined(__APPLE__)
    // macOS names only the calling thread.
    ::pthread_setname_np(name);
#else
    (void)name;
#endif
}

}  // namespace quirelane::document
