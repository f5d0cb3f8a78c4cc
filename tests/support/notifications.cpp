/*
 * Copies the message of each queued toast while holding the lock on the shared toast list.
 */
#include "support/notifications.h"

#include "models/toast.h"

namespace kst::test {

std::vector<std::string> toast_messages() {
    std::vector<std::string> messages;
    for (const auto& toast : *TOASTS().lock()) messages.push_back(toast.message);
    return messages;
}

}  // namespace kst::test
