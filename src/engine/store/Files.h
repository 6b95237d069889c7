#pragma once
// The save directory's file operations that differ between platforms: moving a file aside
// without replacing another, syncing a directory, and the lock that gives one process the store.
// Reading and writing an open file use the plain POSIX calls, which every target provides.
#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <optional>

namespace engine::storage {

// Renames from -> to, failing with EEXIST instead of replacing an existing `to`.
bool RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);
// Moves `path` aside under a new unique name next to it (`<path>.damaged-<UTC time>`); returns
// the new name, or nullopt with errno set.
std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& path);
// Makes the directory's entries (new, renamed) durable.
bool FsyncDir(const std::filesystem::path& dir);
// What has a name in the save directory, not following a link.
enum class Entry { Missing, Regular, Other };  // Other: a link, a FIFO, a directory, a device
Entry Inspect(const std::filesystem::path& p);
// Opens a regular file of the save directory, never through a symbolic link and never waiting on
// a FIFO. Returns the descriptor, kNotRegular when something else has the name, or -1 with errno
// set on an error.
constexpr int kNotRegular = -2;
int OpenRegular(const std::filesystem::path& p, int flags, unsigned mode = 0600);

// Takes the exclusive lock on an open file without waiting; false while another holder has it.
bool TryLock(int fd);

// Whole transfers, retried on EINTR; false on an error (errno says which) or an early end (errno 0).
bool ReadAll(int fd, unsigned char* p, size_t n);
bool WriteAll(int fd, const unsigned char* p, size_t n);
bool PwriteAll(int fd, const unsigned char* p, size_t n, off_t at);

}  // namespace engine::storage
