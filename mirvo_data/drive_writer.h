// Changing a data drive: its lock, and the files of one of its folders.
//
// Files are reached only by their host names inside a folder opened once (never by a path),
// and only when they are plain files: a link, a device or a folder under a file's name is
// refused. Whatever is written is on the disk (fsync) before the step that makes it count.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace mirvo_data {

// The drive's lock as Mirvo takes it (flock on the hidden lock file in the drive folder),
// so that the two never change the drive at once.
class DriveLock {
public:
  DriveLock() = default;
  DriveLock(const DriveLock &) = delete;
  DriveLock &operator=(const DriveLock &) = delete;
  ~DriveLock();
  // False with `message` when a Mirvo holds it or it cannot be taken; never waits. `what`
  // names the command in the message ("end it first, then import").
  bool take(const std::filesystem::path &drive_folder, std::string &message,
            const char *what = "import");

private:
  int fd_ = -1;
};

// A file of a folder written in parts through one descriptor. Each part is handed to the
// disk as it is written, without waiting for it, so that the fsync after the last part has
// little left to wait for.
class PartFile {
public:
  PartFile() = default;
  PartFile(const PartFile &) = delete;
  PartFile &operator=(const PartFile &) = delete;
  ~PartFile();
  bool is_open() const { return fd_ >= 0; }
  // Bytes at an offset, not yet forced to the disk.
  bool write(std::uint64_t offset, std::span<const std::uint8_t> bytes, std::string &error);
  // Everything written on the disk (fsync), and the file closed.
  bool finish(std::string &error);

private:
  friend class FolderWriter;
  int fd_ = -1;
  std::string name_;
};

class FolderWriter {
public:
  FolderWriter() = default;
  FolderWriter(const FolderWriter &) = delete;
  FolderWriter &operator=(const FolderWriter &) = delete;
  ~FolderWriter();

  bool open(const std::filesystem::path &folder, std::string &error);

  // The size of a plain file; nothing when there is none; false (with `error`) when the
  // name is taken by something else.
  bool plain_file_size(const std::string &name, std::optional<std::uint64_t> &size,
                       std::string &error) const;
  // A new file of these bytes (an old one of the name is emptied first).
  bool write_new(const std::string &name, std::span<const std::uint8_t> bytes, std::string &error);
  // The same, not yet forced to the disk: sync_files() does it for many at once.
  bool write_new_unsynced(const std::string &name, std::span<const std::uint8_t> bytes,
                          std::string &error);
  // Everything written on the folder's file system forced to the disk (syncfs).
  bool sync_files(std::string &error);
  // Bytes at an offset of a file, created when missing.
  bool write_at(const std::string &name, std::uint64_t offset, std::span<const std::uint8_t> bytes,
                std::string &error);
  // A file to write in parts (created when missing, emptied first when `fresh`).
  bool open_parts(const std::string &name, bool fresh, PartFile &file, std::string &error);
  bool truncate(const std::string &name, std::uint64_t size);
  // Replaces `to` (if there is one) by `from` in one step.
  bool rename(const std::string &from, const std::string &to, std::string &error);
  bool remove(const std::string &name);
  // Makes the folder's own changes (new names, renames) durable.
  bool sync(std::string &error);
  // The host names in the folder; false when it cannot be read.
  bool names(std::vector<std::string> &out) const;

private:
  bool write_file(const std::string &name, int flags, std::uint64_t offset,
                  std::span<const std::uint8_t> bytes, std::string &error, bool durable = true);
  int dir_fd_ = -1;
  std::filesystem::path folder_;
};

// How the C library's error reads in a message; a full disk says so plainly.
std::string write_error_text(int errno_value);

} // namespace mirvo_data
