#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "document/error.h"
#include "document/package/file_operations.h"
#include "document/package/package_writer.h"
#include "document/package/zip_package.h"

namespace quirelane::engine {

// Writes a run's parts on threads of their own while the run goes on reading: each part is a
// copy of the source package whose main part arrives as text, piece by piece, and is deflated
// as it comes. Several parts may be written at once, one per thread, but they take their names
// strictly in the order they were begun, and only a few MiB of text wait between the run and
// the writers, however large a part. Small parts are handed to the writers a few at a time while
// the writers are behind, so that a run of many parts wakes them once for several. The run's thread
// calls every member; a failure of a writing thread is thrown from the next call, and no part after
// the failed one takes its name. Once `stop` says so, every part that has not taken its name is
// dropped, however many wait: the run's thread gets quirelane::stopped from its next call (at once
// from one that waits), and the writers leave what they write.
class part_pipeline {
  public:
    // Told on the run's thread, from the calls that wait, how many parts have their names.
    using named_notice = std::function<void(std::size_t named)>;

    // `source` is read through a handle of its own for each writing thread; `main_part` is the
    // entry replaced in every part. `large_part_folder` is asked, on a writing thread, for the
    // folder of a part that outgrows memory before it is saved. `writers` threads write. No part
    // is written over the source or over a file `kept` names.
    part_pipeline(const document::zip_package& source, const document::zip_entry& main_part,
                  document::file_operations& files, document::folder_choice large_part_folder,
                  std::size_t writers = default_writers(),
                  std::vector<document::named_file> kept = {}, stop_request stop = {},
                  named_notice on_named = {});
    // Drops every part not yet saved and waits for the writing threads.
    ~part_pipeline();
    part_pipeline(const part_pipeline&) = delete;
    part_pipeline& operator=(const part_pipeline&) = delete;

    // One writing thread per core the process may run on (document::available_cores), and at
    // least one.
    static std::size_t default_writers();

    // Begins the next part, to be saved as `file_name`, with `changes` to the other entries.
    void begin_part(std::string file_name, document::copy_changes changes = {});
    // Adds text to the part's main part. Waits while the writers are far behind.
    void append(std::string_view text);
    // The part is complete: it is written into `folder` (unless it outgrew memory first and its
    // folder was asked for then) and takes its name there once every earlier part has.
    void complete_part(std::filesystem::path folder);
    // Drops the part begun last: nothing of it is left.
    void abandon_part();
    // Waits until every saved part has its name. Throws the first failure, or quirelane::stopped
    // when a stop dropped the parts still waiting.
    void finish();
    // How many parts have their names.
    std::size_t named() const { return named_.load(); }
    // Waits until `parts` parts have their names. Throws the first failure, or
    // quirelane::stopped.
    void wait_until_named(std::size_t parts);

  private:
    struct part;
    void write_parts(const document::zip_package& reader);
    void write(const document::zip_package& reader, document::output_folder& out, part& p,
               std::deque<std::string> whole, bool complete);
    // A writer is done with `p`, named when `named`. Called with mutex_ held.
    void let_go(const std::shared_ptr<part>& p, bool named);
    void hand_over();
    // Hands the parts held on the run's thread to the writers, when the text waiting leaves room;
    // false when stopping (they are dropped). Called with mutex_ held.
    bool give_held(std::unique_lock<std::mutex>& lock);
    // Waits until there is room for more text; false when stopping. Called with mutex_ held.
    bool wait_for_room(std::unique_lock<std::mutex>& lock);
    // Wakes the run's thread after text was taken, unless it waits for more room than there is
    // yet. Called with mutex_ held.
    void tell_room();
    void stop_writers() noexcept;
    // Whether a stop was asked for; the first time, drops every part without its name. Takes
    // the lock.
    bool stopping(std::unique_lock<std::mutex>& lock);
    // Drops every part still here and wakes every thread that waits, on a stop or a failure.
    // Called with mutex_ held.
    void drop_every_part();
    // Waits on `changed` until `done` holds, looking at the stop meanwhile; on the run's thread
    // it also tells how many parts have their names as that grows. False when stopping.
    template <typename Done>
    bool wait(std::unique_lock<std::mutex>& lock, std::condition_variable& changed, Done done,
              bool run_thread);

    const document::zip_entry& main_part_;
    document::file_operations& files_;
    document::folder_choice large_part_folder_;
    const std::vector<document::named_file> kept_;
    const stop_request stop_;
    const named_notice on_named_;
    std::atomic<std::size_t> named_{0};
    std::size_t named_told_ = 0;  // the run's thread only

    std::mutex mutex_;
    // Each side waits on its own condition, so that a change wakes only those it concerns.
    std::condition_variable work_changed_;     // writers: a part to take, a piece, a part saved
    std::condition_variable turn_changed_;     // writers: the turn moved on, or a part failed
    std::condition_variable room_changed_;     // the run's thread: text taken, a part written
    std::deque<std::shared_ptr<part>> parts_;  // begun and not yet written, in order
    std::size_t begun_ = 0;                    // parts begun so far
    std::size_t turn_ = 0;                     // the part that may take its name next
    std::size_t waiting_bytes_ = 0;            // text handed over and not yet taken
    bool room_wanted_ = false;                 // the run's thread waits for room
    std::atomic<std::size_t> untaken_{0};      // parts among parts_ no writer has taken
    std::exception_ptr failure_;
    std::atomic<bool> failed_{false};  // failure_ is set: read without the lock
    bool closing_ = false;
    bool stopped_ = false;  // a stop dropped every part without its name

    // The run's thread only: the part it fills and the text gathered for it, and the small parts
    // complete but not yet handed over, with their text's size.
    std::shared_ptr<part> current_;
    bool current_given_ = false;  // current_ is among parts_
    std::string gathered_;
    std::vector<std::shared_ptr<part>> held_;
    std::size_t held_bytes_ = 0;

    std::vector<std::unique_ptr<const document::zip_package>> readers_;
    std::vector<std::thread> threads_;
};

}  // namespace quirelane::engine
