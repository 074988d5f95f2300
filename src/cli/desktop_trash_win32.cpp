#include "cli/desktop_trash.h"
#include "document/error.h"
#include "document/utf8_path.h"

namespace quirelane::cli {

desktop_trash::desktop_trash(std::filesystem::path home_trash)
    : home_trash_(std::move(home_trash)) {}

// The shell's way to the Recycle Bin deletes a file for good where the bin cannot take it (a
// network share, a removable disk) and gives no way to refuse that, so the command line moves
// nothing there: every earlier part stays, and the warning that follows says how many. The
// window moves them through the desktop's own trash.
void desktop_trash::move_to_trash(const std::filesystem::path& file) {
    throw error("--clean cannot move " + document::utf8_of(file) +
                " to the Recycle Bin from the command line on Windows; the earlier parts stay "
                "(the window's Replace moves them there)");
}

}  // namespace quirelane::cli
