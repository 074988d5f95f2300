#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "document/error.h"
#include "document/package/zip_package.h"
#include "document/piece_source.h"

namespace quirelane::document {

// An entry inflated on a thread of its own while the caller takes it in pieces, so that the
// inflating and whatever the caller does with the pieces (parsing them) run side by side. A few
// pieces at most wait between the two. The package must not be used by anyone else until
// finish() has returned or the pipe has ended.
class entry_pipe {
  public:
    // Starts inflating under the checks of zip_package::read_in_pieces.
    entry_pipe(const zip_package& package, const zip_entry& entry, std::uint64_t limit);
    // Stops the inflating thread if it still runs and waits for it. Never throws.
    ~entry_pipe();
    entry_pipe(const entry_pipe&) = delete;
    entry_pipe& operator=(const entry_pipe&) = delete;

    // The next piece into `piece`; false once the entry has ended. Throws what the inflating
    // threw (a damaged or too large entry) when the pieces before it have been taken.
    bool next(std::string& piece);

    // Inflates the rest, dropping it, and waits for the thread: the entry's closing checks still
    // run when the caller has stopped reading early. Throws what the inflating threw.
    void finish();

  private:
    void inflate(const zip_package& package, const zip_entry& entry, std::uint64_t limit);
    void cancel() noexcept;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> pieces_;
    bool ended_ = false;
    bool cancelled_ = false;
    std::exception_ptr failure_;
    std::thread thread_;
};

// Hands `consume` the pieces of an entry that a second thread inflates meanwhile, so that
// parsing and inflating run side by side. The entry is inflated to its end whatever `consume`
// does, so its closing checks always run; when it turns out damaged, that failure is thrown in
// place of whatever `consume` threw. Once `stop` says so (asked before each piece), the
// inflating is abandoned and quirelane::stopped thrown.
void consume_while_inflating(const zip_package& package, const zip_entry& entry,
                             std::uint64_t limit,
                             const std::function<void(const piece_source&)>& consume,
                             const stop_request& stop = {});

}  // namespace quirelane::document
