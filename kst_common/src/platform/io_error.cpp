/*
 * Maps errno values to the program's I/O error kinds and formats those errors for users and logs.
 * `from_errno` takes the kind from the errno mapping and the message from strerror, and keeps the
 * code. `text` and `debug` each choose their form by whether `os_code` is nonzero.
 */
#include "platform/io_error.h"

#include <cstring>

#include <fmt/format.h>

#include "platform/text_escape.h"

namespace kst {

std::string_view io_error_kind_name(IoErrorKind kind) {
    switch (kind) {
        case IoErrorKind::NotFound: return "NotFound";
        case IoErrorKind::PermissionDenied: return "PermissionDenied";
        case IoErrorKind::AlreadyExists: return "AlreadyExists";
        case IoErrorKind::InvalidInput: return "InvalidInput";
        case IoErrorKind::InvalidData: return "InvalidData";
        case IoErrorKind::UnexpectedEof: return "UnexpectedEof";
        case IoErrorKind::WriteZero: return "WriteZero";
        case IoErrorKind::StorageFull: return "StorageFull";
        case IoErrorKind::Interrupted: return "Interrupted";
        case IoErrorKind::Unsupported: return "Unsupported";
        case IoErrorKind::Other: return "Other";
    }
    // Reached only by values outside the enumerators, such as an integer cast to the enum.
    return "Other";
}

IoErrorKind io_error_kind_from_errno(int code) {
    switch (code) {
        case ENOENT: return IoErrorKind::NotFound;
        // EACCES and EPERM both count as denied permission. Any errno not listed here, EIO for
        // instance, becomes Other.
        case EACCES:
        case EPERM: return IoErrorKind::PermissionDenied;
        case EEXIST: return IoErrorKind::AlreadyExists;
        case EINVAL: return IoErrorKind::InvalidInput;
        case ENOSPC:
        case EDQUOT: return IoErrorKind::StorageFull;
        case EINTR: return IoErrorKind::Interrupted;
        case ENOSYS:
        case EOPNOTSUPP: return IoErrorKind::Unsupported;
        default: return IoErrorKind::Other;
    }
}

IoError IoError::from_errno(int code) {
    // Keeping the errno as `os_code` lets `text` and `debug` show it as an OS error.
    return IoError{io_error_kind_from_errno(code), std::strerror(code), code};
}

IoError IoError::from_errno(int code, std::string_view context) {
    IoError error = from_errno(code);
    // Only the message gains the prefix; the kind and code stay as they were. This gives, for
    // example, "open /x: No such file or directory".
    error.message = fmt::format("{}: {}", context, error.message);
    return error;
}

std::string IoError::text() const {
    // For ENOENT this gives "No such file or directory (os error 2)".
    if (os_code != 0) return fmt::format("{} (os error {})", message, os_code);
    return message;
}

std::string IoError::debug() const {
    if (os_code != 0) {
        // In fmt, `{{` and `}}` write literal braces.
        return fmt::format("Os {{ code: {}, kind: {}, message: {} }}", os_code,
                           io_error_kind_name(kind), debug_quoted(message));
    }
    // Errors built without an errno have code 0 and show as Custom.
    return fmt::format("Custom {{ kind: {}, error: {} }}", io_error_kind_name(kind),
                       debug_quoted(message));
}

}  // namespace kst
