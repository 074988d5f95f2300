#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "document/file_operations.h"
#include "document/package_writer.h"
#include "document/zip_package.h"

namespace quirelane::engine {

// Writes a run's parts on a thread of its own while the run goes on reading: each part is a
// copy of the source package whose main part arrives as text, piece by piece, and is deflated
// as it comes. Parts are written and take their names one after the other, in the order they
// were begun, and only a few MiB wait between the two threads, however large a part. The run's
// thread calls every member; a failure of the writing thread is thrown from the next call.
class part_pipeline {
  public:
    // `source` is read through a handle of its own; `main_part` is the entry replaced in every
    // part. `large_part_folder` is asked, on the writing thread, for the folder of a part that
    // outgrows memory before it is saved.
    part_pipeline(const document::zip_package& source, const document::zip_entry& main_part,
                  document::file_operations& files, document::folder_choice large_part_folder);
    // Drops every part not yet saved and waits for the writing thread.
    ~part_pipeline();
    part_pipeline(const part_pipeline&) = delete;
    part_pipeline& operator=(const part_pipeline&) = delete;

    // Begins the next part, to be saved as `file_name`.
    void begin_part(std::string file_name);
    // Adds text to the part's main part. Waits while the writing thread is far behind.
    void append(std::string_view text);
    // The part is complete: it is written into `folder` (unless it outgrew memory first and its
    // folder was asked for then) and takes its name there.
    void save_part(std::filesystem::path folder);
    // Drops the part begun last: nothing of it is left.
    void abandon_part();
    // Waits until every saved part has its name. Throws the first failure.
    void finish();

  private:
    struct part;
    void write_parts();
    void write(part& p);
    void hand_over();
    void throw_failure_locked();

    const document::zip_package reader_;
    const document::zip_entry& main_part_;
    document::file_operations& files_;
    document::folder_choice large_part_folder_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::shared_ptr<part>> parts_;  // begun and not yet written, in order
    std::size_t waiting_bytes_ = 0;            // text handed over and not yet taken
    std::exception_ptr failure_;
    bool closing_ = false;

    // The run's thread only: the part it fills and the text gathered for it.
    std::shared_ptr<part> current_;
    std::string gathered_;

    std::thread thread_;
};

}  // namespace quirelane::engine
