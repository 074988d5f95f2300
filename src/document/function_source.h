#pragma once

#include <zip.h>

#include <memory>

namespace quirelane::document {

// Makes a libzip function source whose commands go to `state->handle(data, len, cmd)`. The
// source owns `state` from then on: its handler deletes it on ZIP_SOURCE_FREE. Returns nullptr
// with `error` set, and `state` deleted, when the source cannot be made.
template <typename State>
zip_source_t* create_function_source(std::unique_ptr<State> state, zip_error_t* error) {
    const auto callback = [](void* s, void* data, zip_uint64_t len,
                             zip_source_cmd_t cmd) -> zip_int64_t {
        return static_cast<State*>(s)->handle(data, len, cmd);
    };
    zip_source_t* source = zip_source_function_create(callback, state.get(), error);
    if (source) state.release();
    return source;
}

}  // namespace quirelane::document
