#pragma once

#include "engine/earlier_parts.h"

namespace quirelane::ui {

// The desktop's trash, through Qt (QFile::moveToTrash): a file moved there can be put back from
// the file manager.
class qt_trash final : public engine::trash {
  public:
    void move_to_trash(const std::filesystem::path& file) override;
};

}  // namespace quirelane::ui
