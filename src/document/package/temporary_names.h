#pragma once

namespace quirelane::document::temporary_names {

// The hidden temporary files that stand under a name of their own right now (where the file
// system cannot make unnamed ones), so that a process ended by a signal can remove them before
// it goes. A few at a time; every call is async-signal-safe.

// Notes the file `name` in the open folder `folder` (which must stay open while it is noted).
// Returns a slot to forget it by, or -1 when every slot is taken or the name is too long.
int note(int folder, const char* name) noexcept;

// Forgets the file of `slot` (-1 is ignored).
void forget(int slot) noexcept;

// Removes every noted file. For a signal handler, just before the process ends.
void remove_all() noexcept;

}  // namespace quirelane::document::temporary_names
