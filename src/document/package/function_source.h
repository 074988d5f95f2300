#pragma once

#include <zip.h>

#include <memory>
#include <type_traits>

#include "document/c_handles.h"

namespace quirelane::document {

// What the state of every function source holds: the error libzip asks for after a command
// failed.
class function_source_state {
  public:
    zip_error_t* error() noexcept { return error_.get(); }

  protected:
    // The answer to a command the state does not handle.
    zip_int64_t unsupported() noexcept {
        zip_error_set(error_.get(), ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }

  private:
    zip_error_owner error_;
};

// Makes a libzip function source whose commands go to `state->handle(data, len, cmd)`, but for
// ZIP_SOURCE_ERROR, answered from the state's error, and ZIP_SOURCE_FREE, which deletes the
// state: the source owns it from then on. What `handle` throws (memory running out) fails the
// command with ZIP_ER_MEMORY instead of crossing libzip. `State` derives from
// function_source_state. Returns nullptr with `error` set, and `state` deleted, when the source
// cannot be made.
template <typename State>
zip_source_t* create_function_source(std::unique_ptr<State> state, zip_error_t* error) {
    static_assert(std::is_base_of_v<function_source_state, State>);
    const auto callback = [](void* s, void* data, zip_uint64_t len,
                             zip_source_cmd_t cmd) noexcept -> zip_int64_t {
        auto* const state = static_cast<State*>(s);
        switch (cmd) {
            case ZIP_SOURCE_ERROR:
                return zip_error_to_data(state->error(), data, len);
            case ZIP_SOURCE_FREE:
                delete state;
                return 0;
            default:
                try {
                    return state->handle(data, len, cmd);
                } catch (...) {
                    zip_error_set(state->error(), ZIP_ER_MEMORY, 0);
                    return -1;
                }
        }
    };
    zip_source_t* source = zip_source_function_create(callback, state.get(), error);
    if (source) state.release();
    return source;
}

}  // namespace quirelane::document
