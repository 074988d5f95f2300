#pragma once

namespace quirelane::ui {

// Starts the window and runs its event loop; returns the program's exit code.
int app_main(int argc, char** argv);

}  // namespace quirelane::ui
