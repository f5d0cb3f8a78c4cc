/*
 * Checks the two shapes of IoError. One is built from a kind and a custom message, and its text is
 * the message alone. The other is built from an errno code; its kind is mapped from the code, and
 * its text and debug forms carry the system message and the code number.
 */
#include "platform/io_error.h"

#include <cerrno>

#include <gtest/gtest.h>

namespace kst {
namespace {

TEST(IoError, TextAndDebugForms) {
    const IoError custom{IoErrorKind::NotFound, "Workspace directory does not exist or is a file."};
    EXPECT_EQ(custom.text(), "Workspace directory does not exist or is a file.");
    EXPECT_EQ(custom.debug(), "Custom { kind: NotFound, error: \"Workspace directory does not exist or is a file.\" }");

    const IoError os = IoError::from_errno(ENOENT);
    EXPECT_EQ(os.kind, IoErrorKind::NotFound);
    // The message comes from the C library's string for ENOENT, so this expectation depends on
    // that string.
    EXPECT_EQ(os.text(), "No such file or directory (os error 2)");
    EXPECT_EQ(os.debug(), "Os { code: 2, kind: NotFound, message: \"No such file or directory\" }");

    EXPECT_EQ(IoError::from_errno(EACCES).kind, IoErrorKind::PermissionDenied);
    EXPECT_EQ(IoError::from_errno(ENOSPC).kind, IoErrorKind::StorageFull);
}

}  // namespace
}  // namespace kst
