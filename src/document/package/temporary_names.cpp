#include "document/package/temporary_names.h"

#include <array>
#include <atomic>
#include <cstring>

#include "document/package/file_operations.h"

namespace quirelane::document::temporary_names {
namespace {

enum state : int { free_slot = 0, filling = 1, noted = 2 };

struct slot {
    std::atomic<int> state{free_slot};
    int folder = -1;
    char name[256] = {};
};

// More than the writers of one run ever hold at once.
std::array<slot, 16> slots;

}  // namespace

int note(int folder, const char* name) noexcept {
    const std::size_t length = std::strlen(name);
    if (length >= sizeof slots[0].name) return -1;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        int expected = free_slot;
        // The exchange lets just one writer claim a free slot, and the filling state keeps
        // remove_all() from using a half-copied name.
        if (!slots[i].state.compare_exchange_strong(expected, filling)) continue;
        slots[i].folder = folder;
        std::memcpy(slots[i].name, name, length + 1);
        // Stored last, so a handler that sees noted also sees the complete folder and name.
        slots[i].state.store(noted);
        return static_cast<int>(i);
    }
    return -1;
}

void forget(int slot) noexcept {
    if (slot < 0 || static_cast<std::size_t>(slot) >= slots.size()) return;
    slots[static_cast<std::size_t>(slot)].state.store(free_slot);
}

void remove_all() noexcept {
    for (auto& s : slots) {
        if (s.state.load() == noted) remove_file_at(s.folder, s.name);
    }
}

}  // namespace quirelane::document::temporary_names
