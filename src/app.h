#pragma once

namespace kst {

// Opens the program's window and runs it until the user closes it. Returns
// the process exit status.
int run_app();

}  // namespace kst
