#pragma once

#include <chrono>
#include <cstdint>
#include <string>

// The records the toast list and the alert list draw. They carry no GUI type,
// so the core library queues them and the UI library draws them.
namespace kst::state {

// An 8-bit RGBA colour.
struct Color32 {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;

    friend bool operator==(const Color32&, const Color32&) = default;
};

// A short confirmation; shown for `duration` from `created`.
struct Toast {
    std::string message;
    std::chrono::steady_clock::time_point created = std::chrono::steady_clock::now();
    std::chrono::milliseconds duration{3000};
};

// How serious an alert is; the numbers are the kinds' ordinals.
enum class AlertKind : std::uint8_t { Success = 0, Info = 1, Warning = 2, Error = 3 };

// A message that stays until the user clicks it away.
struct Alert {
    std::string message;
    AlertKind kind = AlertKind::Info;
    Color32 color;

    friend bool operator==(const Alert&, const Alert&) = default;
};

}  // namespace kst::state
