#pragma once

// How the process hands memory back to the system. A shift reads lists of
// megabytes again and again (the guest search of a large event, the door's
// list): glibc's malloc would keep what they leave behind, so that the
// resident memory grows with every list read.
namespace MemoryPolicy {

// A list of this many rows or registrations (a search or the door's list of
// a large event) leaves enough free memory behind to be worth handing back.
constexpr long long kLargeList = 1000;

// Blocks of 1 MiB and more come from the system and go back to it when
// freed. Without a fixed threshold malloc raises its own to the largest
// block freed (up to 32 MiB), and every later list's buffers stay in the
// heap once freed. Call once, first thing in main.
void apply();

// Returns the free pages of every malloc arena to the system once the event
// that is being handled now has ended (so that what it still holds is let
// go too), on a thread of the pool: it walks all arenas, which the UI thread
// need not wait for. For the moment a large list has been let go: its many
// small blocks leave free pages amid the heap that malloc gives back only
// when asked. Calls before the release has run are one release.
void releaseFreedMemory();

} // namespace MemoryPolicy
