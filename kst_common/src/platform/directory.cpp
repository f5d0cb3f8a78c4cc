/*
 * Lists a folder with opendir and readdir, keeping the entry paths and any read error that ended
 * the listing in one vector.
 */
#include "platform/directory.h"

#include <dirent.h>

#include <cerrno>
#include <cstring>

namespace kst {

std::expected<std::vector<DirectoryEntry>, IoError> list_directory(const std::filesystem::path& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return std::unexpected(IoError::from_errno(errno));
    std::vector<DirectoryEntry> entries;
    for (;;) {
        // readdir returns null both at the end and on an error, and only a changed errno tells the
        // two apart.
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) {
            if (errno != 0) entries.emplace_back(std::unexpected(IoError::from_errno(errno)));
            break;
        }
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        entries.emplace_back(folder / entry->d_name);
    }
    ::closedir(dir);
    return entries;
}

}  // namespace kst
