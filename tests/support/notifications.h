#pragma once

#include <string>
#include <vector>

namespace kst::test {

// The messages of the toasts waiting to be drawn, oldest first.
std::vector<std::string> toast_messages();

}  // namespace kst::test
