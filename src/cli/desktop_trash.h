#pragma once

#include <filesystem>

#include "engine/earlier_parts.h"

namespace quirelane::cli {

// The trash of freedesktop.org desktops, without a desktop running: a file in the user's home
// file system goes to $XDG_DATA_HOME/Trash (~/.local/share/Trash by default), any other to the
// .Trash-UID folder at the top of its own file system, so that it is only ever renamed, never
// copied and never deleted. Beside it in the trash's info folder stands the record file
// managers read to put it back: its original path and when it was trashed.
class desktop_trash final : public engine::trash {
  public:
    // `home_trash`: the user's trash folder; empty takes it from XDG_DATA_HOME or HOME.
    explicit desktop_trash(std::filesystem::path home_trash = {});
    void move_to_trash(const std::filesystem::path& file) override;

  private:
    std::filesystem::path home_trash_;
};

}  // namespace quirelane::cli
