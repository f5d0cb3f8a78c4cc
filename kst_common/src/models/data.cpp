#include "models/data.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <string>

#include "models/alert.h"
#include "platform/directory.h"
#include "platform/log/log.h"
#include "platform/text_escape.h"

namespace kst {
namespace {

constexpr std::string_view kTarget = "kst_common::models::data";

// A folder's identity on the disk, shared by every link to it.
struct FolderId {
    dev_t device;
    ino_t inode;
    friend bool operator==(const FolderId&, const FolderId&) = default;
};

std::optional<FolderId> folder_id(const std::filesystem::path& folder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) return std::nullopt;  // follows links
    return FolderId{st.st_dev, st.st_ino};
}

// An image file: its extension, lower-cased, is png, jpg, jpeg, tif or tiff.
bool is_image_file(const std::filesystem::path& path) {
    static constexpr std::array<std::string_view, 5> kExtensions{".png", ".jpg", ".jpeg", ".tif", ".tiff"};
    std::string extension = path.extension().string();
    std::ranges::transform(extension, extension.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    return std::ranges::find(kExtensions, extension) != kExtensions.end();
}

bool is_folder(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);  // follows symbolic links
}

// `path` without the leading components of `root`; nothing when `path` does
// not start with them.
std::optional<std::filesystem::path> relative_to(const std::filesystem::path& path, const std::filesystem::path& root) {
    auto [root_end, path_at] = std::ranges::mismatch(root, path);
    if (root_end != root.end()) return std::nullopt;
    std::filesystem::path rel;
    for (; path_at != path.end(); ++path_at) rel /= *path_at;
    return rel;
}

// The scan of one folder; `known` maps every rel_path in the list to its
// (last) index and grows as images are appended.
class Scan {
public:
    Scan(Data& data, const std::filesystem::path& root) : data_(data), root_(root) {
        for (std::size_t i = 0; i < data.images.size(); ++i) known_[data.images[i].rel_path] = i;
    }

    std::expected<void, IoError> folder(const std::filesystem::path& folder, std::size_t depth) {
        // A folder already on the path being scanned (reached again through
        // a link) is refused like one past the depth limit: following it
        // would only repeat what is being scanned, and two such links would
        // multiply the folders visited at every level.
        const std::optional<FolderId> id = folder_id(folder);
        if (depth + 1 > Data::kMaxFolderDepth || (id && std::ranges::find(on_path_, *id) != on_path_.end())) {
            log::warn(kTarget, "Maximum folder depth of {} exceeded while scanning directory: {}", Data::kMaxFolderDepth,
                      folder.string());
            return std::unexpected(IoError{IoErrorKind::InvalidInput, "Maximum folder depth exceeded"});
        }
        auto entries = list_directory(folder);
        if (!entries) return std::unexpected(entries.error());
        if (id) on_path_.push_back(*id);
        const bool failed = scan_entries(*entries, depth);
        if (id) on_path_.pop_back();
        if (failed) {
            return std::unexpected(
                IoError{IoErrorKind::Other, "Errors occurred while reading directory. Expect a some data to be missing."});
        }
        return {};
    }

private:
    // True when anything could not be read.
    bool scan_entries(const std::vector<DirectoryEntry>& entries, std::size_t depth) {
        bool failed = false;
        for (const DirectoryEntry& entry : entries) {
            if (!entry) {
                log::warn(kTarget, "Failed to read directory entry: {}", entry.error().debug());
                failed = true;
            } else if (is_folder(*entry)) {
                if (auto sub = this->folder(*entry, depth + 1); !sub) {
                    log::warn(kTarget, "Failed to read directory {}: {}", entry->string(), sub.error().text());
                    failed = true;
                }
            } else if (is_image_file(*entry)) {
                failed |= !add_image(*entry);
            }
        }
        return failed;
    }

    // False when the file lies outside the root; a file that cannot be made
    // into an image is skipped (its alert is raised) without failing.
    bool add_image(const std::filesystem::path& path) {
        const std::optional<std::filesystem::path> rel = relative_to(path, root_);
        if (!rel) {
            log::warn(kTarget, "Path is not relative to parent dir: {}", debug_quoted(path.string()));
            return false;
        }
        if (!is_valid_utf8(rel->string())) {
            // The experiment file cannot hold such a path, so keeping the
            // image would make every save fail.
            log::warn(kTarget, "Failed to create image from path {}: path contains invalid UTF-8 characters",
                      debug_quoted(rel->string()));
            alert::add_alert_from_code(AlertCode::ImageNotFound);
            // The alert's text says "not found"; the file is there.
            log::error(kTarget,
                       "The image file {} exists but is skipped: its path is not valid UTF-8, which the experiment "
                       "file cannot hold",
                       debug_quoted(path.string()));
            return true;
        }
        if (const auto known = known_.find(*rel); known != known_.end()) {
            data_.images[known->second].base_path = root_;
            return true;
        }
        auto image = ImageData::create_from(root_, *rel);
        if (!image) {
            log::warn(kTarget, "Failed to create image from path {}: {}", debug_quoted(rel->string()), image.error().text());
            return true;
        }
        known_.emplace(*rel, data_.images.size());
        data_.images.push_back(std::move(*image));
        return true;
    }

    Data& data_;
    const std::filesystem::path& root_;
    std::map<std::filesystem::path, std::size_t> known_;
    std::vector<FolderId> on_path_;  // the folders from the scan's start down to the one being read
};

}  // namespace

std::expected<void, IoError> Data::update_from_dir(const std::filesystem::path& workspace) {
    return get_files_from_dir(workspace, workspace, 0);
}

std::expected<void, IoError> Data::get_files_from_dir(const std::filesystem::path& root,
                                                      const std::filesystem::path& folder, std::size_t depth) {
    return Scan(*this, root).folder(folder, depth);
}

void Data::distribute_current_image_state(std::size_t index) {
    const ImageData current = images[index];
    for (ImageData& image : images) {
        if (image.associated_control_image && image.associated_control_image->rel_path == current.rel_path) {
            image.update_loading_control(&current);
        }
    }
}

void Data::update_current_image_control(std::size_t index) {
    ImageData& image = images[index];
    if (!image.associated_control_image) return;
    const auto source = std::ranges::find_if(
        images, [&](const ImageData& other) { return other.rel_path == image.associated_control_image->rel_path; });
    image.update_loading_control(source != images.end() ? &*source : nullptr);
}

}  // namespace kst
