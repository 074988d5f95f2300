#pragma once

namespace quirelane::ui {

// macOS only: names "123.icns" as the running bundle's icon file (CFBundleIconFile of its
// localized info dictionary, or of its info dictionary when that one is absent or empty). Does
// nothing, silently, without a bundle or on any failure.
void set_bundle_icon_file() noexcept;

}  // namespace quirelane::ui
