#pragma once

#include <expected>
#include <filesystem>
#include <string_view>

#include "platform/io_error.h"

namespace kst {

// How a file was written.
enum class WriteMethod {
    Atomic,   // a new file renamed over the old one
    InPlace,  // the old file written over: a crash in the middle can damage it
};

// Writes `text` as the file at `path` in a folder that other people may use
// too (the experiment file of a workspace):
// - An existing regular file that this process may not write is left as it
//   is, and the write fails: replacing it would only need the folder's
//   permission. May not write: the system refuses it for the effective
//   user, or the mode lets nobody write it, so that a privileged process
//   (root) does not write over a file that was made read-only for everybody.
// - Otherwise the file is replaced as write_file_atomically does, a link at
//   the path being replaced, never followed.
// - When the folder refuses the temporary file of that write (no permission
//   to make files in it) and the existing file is a regular file that may be
//   written, that file is written in place: opened without following a
//   link, space for the text reserved first (a full disk fails before a byte
//   changes), the text written over it from the start, padded with spaces to
//   the old length, the padding cut off and the file synced. `text` is a JSON
//   document, which may be followed by whitespace: a kill between any two
//   system calls of the write leaves a file that reads as the old document or
//   as `text`. A write that fails in the middle puts the old content back
//   the same way.
std::expected<WriteMethod, IoError> write_file_in_shared_folder(const std::filesystem::path& path,
                                                                std::string_view text);

// The points between the system calls of a write in place, in order.
enum class InPlaceStep {
    BeforeWrite,  // space reserved and the old content read; nothing changed yet
    Written,      // the text, padded to at least the old length, is in the file
    Cut,          // the padding is cut off
    Synced,       // the file is on the disk
};
// Calls `observer` at each step of every write in place of this process
// (nullptr: none). For tests that stop a writing process at each step.
void observe_in_place_steps(void (*observer)(InPlaceStep));

}  // namespace kst
