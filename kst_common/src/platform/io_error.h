#pragma once

#include <cerrno>
#include <string>
#include <string_view>

namespace kst {

// The kinds of I/O failure the program tells apart.
enum class IoErrorKind {
    NotFound,
    PermissionDenied,
    AlreadyExists,
    InvalidInput,
    InvalidData,
    UnexpectedEof,
    WriteZero,
    StorageFull,
    Interrupted,
    Unsupported,
    Other,
};

// An I/O failure: a kind and a message. `os_code` is the errno value when the
// operating system reported the failure, 0 otherwise.
struct IoError {
    IoErrorKind kind = IoErrorKind::Other;
    std::string message;
    int os_code = 0;

    // The error of a failed system call, from its errno value.
    static IoError from_errno(int code);
    // Same, with the operation and the path prefixed for the log.
    static IoError from_errno(int code, std::string_view context);

    // "message", or "message (os error N)" for errors of the OS.
    [[nodiscard]] std::string text() const;
    // Custom { kind: NotFound, error: "message" } or
    // Os { code: 2, kind: NotFound, message: "No such file or directory" }.
    [[nodiscard]] std::string debug() const;

    friend bool operator==(const IoError&, const IoError&) = default;
};

// The name of a kind as the debug form writes it ("NotFound").
std::string_view io_error_kind_name(IoErrorKind kind);
IoErrorKind io_error_kind_from_errno(int code);

}  // namespace kst
