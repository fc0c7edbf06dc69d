// What every fuzz target shares: a private temporary folder for the process (TMPDIR), in
// memory where the host has one, with the one drive folder every input reuses; the check
// that an input left nothing outside its drive folder; and a run of the whole program on a
// drive laid down from the input.
//
// Speed matters as much as depth here: each input is a program start, so the drive lives
// in memory, the session's thread is reused, and the screen's pixels are not kept (every
// drawing call still runs its objects, clipping and rectangle lists).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/gem/screen.h"
#include "platform/gem/vdi.h"
#include "tests/reliability/random_use.h"
#include "tests/support/harness.h"

namespace fuzz {

namespace fs = std::filesystem;

[[noreturn]] inline void finding(const std::string &what) {
  std::fprintf(stderr, "==mirvo-fuzz== %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

// The process's own temporary folder (TMPDIR for everything it runs): every drive folder
// of a session is made in it, so anything an input leaves behind shows there. The working
// folder is watched too: what is in it at the start is all that may be in it.
struct Private {
  fs::path root, cwd;
  std::set<std::string> cwd_names;
  fs::path drive; // root/drive: the drive folder of every input
};
// A folder in memory (/dev/shm) where there is one, so that files cost no disk.
inline fs::path memory_folder() {
  std::error_code ec;
  const fs::path shm = "/dev/shm";
  if (fs::is_directory(shm, ec) && access(shm.c_str(), W_OK | X_OK) == 0) return shm;
  return fs::temp_directory_path();
}
// libFuzzer ends a run without running atexit handlers (and a finding aborts), so the
// private folder carries the process id in its name and each start removes those of
// processes that have gone.
inline void remove_folders_of_ended_runs(const fs::path &parent) {
  std::error_code ec;
  std::vector<fs::path> gone;
  for (const auto &entry : fs::directory_iterator(parent, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("mirvo-fuzz-", 0) != 0) continue;
    const long pid = std::atol(name.c_str() + 11);
    if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
      gone.push_back(entry.path());
  }
  for (const fs::path &f : gone)
    fs::remove_all(f, ec);
}
inline Private &private_folders() {
  static Private p = [] {
    remove_folders_of_ended_runs(memory_folder());
    std::string tmpl =
        (memory_folder() / ("mirvo-fuzz-" + std::to_string(getpid()) + "-XXXXXX")).string();
    if (!mkdtemp(tmpl.data())) finding("cannot make a temporary folder");
    Private q{fs::path(tmpl), fs::current_path(), {}, fs::path(tmpl) / "drive"};
    fs::create_directories(q.drive / "ZODIREDE" / "KARTOTEK");
    fs::create_directories(q.drive / "ZODIREDE" / "AGENDAS");
    vdi::keep_pixels(false);
    std::error_code ec;
    for (const auto &entry : fs::directory_iterator(q.cwd, ec))
      q.cwd_names.insert(entry.path().filename().string());
    setenv("TMPDIR", tmpl.c_str(), 1);
    std::atexit([] {
      std::error_code e;
      fs::remove_all(private_folders().root, e);
    });
    return q;
  }();
  return p;
}

// Every file of a drive folder lies in ZODIREDE\KARTOTEK, ZODIREDE\AGENDAS or the archive of
// old months, ZODIREDE\ARKIV.
inline void check_drive_folder(const fs::path &drive) {
  std::error_code ec;
  const std::string prefix = drive.string() + "/";
  for (auto it = fs::recursive_directory_iterator(drive, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // The iterator names every entry below the folder as given and follows no link, so the
    // path relative to it is the rest of the name (fs::relative would resolve links anew).
    const std::string whole = it->path().string();
    if (whole.compare(0, prefix.size(), prefix) != 0) finding("outside the drive: " + whole);
    fs::path rel = whole.substr(prefix.size());
    std::vector<std::string> parts;
    for (const auto &p : rel)
      parts.push_back(p.string());
    bool ok = false;
    if (it->is_directory(ec) && !it->is_symlink(ec)) {
      ok = (parts.size() == 1 && parts[0] == "ZODIREDE") ||
           (parts.size() == 2 && parts[0] == "ZODIREDE" &&
            (parts[1] == "KARTOTEK" || parts[1] == "AGENDAS" || parts[1] == "ARKIV"));
    } else if (it->is_regular_file(ec) && !it->is_symlink(ec)) {
      ok = parts.size() == 3 && parts[0] == "ZODIREDE" &&
           (parts[1] == "KARTOTEK" || parts[1] == "AGENDAS" || parts[1] == "ARKIV");
    }
    if (!ok) finding("created outside the data folders: " + rel.string());
  }
}

// After an input: nothing in the temporary folder but the drive folder, nothing new in the
// working folder.
inline void check_nothing_left() {
  const Private &p = private_folders();
  std::error_code ec;
  for (const auto &entry : fs::directory_iterator(p.root, ec))
    if (entry.path() != p.drive) finding("left in the temporary folder: " + entry.path().string());
  for (const auto &entry : fs::directory_iterator(p.cwd, ec))
    if (!p.cwd_names.count(entry.path().filename().string()))
      finding("created in the working folder: " + entry.path().string());
}

// The drive folder as the next input finds it: the two data folders, empty. Called after
// check_drive_folder, so that they are all there is to empty.
inline void empty_drive_folder(const fs::path &drive) {
  std::error_code ec;
  for (const char *folder : {"KARTOTEK", "AGENDAS"}) {
    const fs::path dir = drive / "ZODIREDE" / folder;
    std::vector<fs::path> files;
    for (const auto &entry : fs::directory_iterator(dir, ec))
      files.push_back(entry.path());
    for (const fs::path &f : files)
      fs::remove_all(f, ec);
    fs::create_directories(dir, ec);
  }
  fs::remove_all(drive / "ZODIREDE" / "ARKIV", ec);
  // Whatever else is there (a failed check stops the run before this).
  for (const auto &entry : fs::directory_iterator(drive, ec))
    if (entry.path().filename() != "ZODIREDE") fs::remove_all(entry.path(), ec);
}

// Options of a session on the shared drive folder.
inline harness::Options session_options() {
  harness::Options o;
  o.folder = private_folders().drive;
  o.same_thread = true;
  return o;
}

// A whole file, read in one call (the checks read every file of the drive after each input;
// a byte-by-byte stream costs more than the program's run). Nothing when it cannot be read.
inline std::optional<std::vector<std::uint8_t>> read_file(const fs::path &p) {
  const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::vector<std::uint8_t> bytes;
  if (::fstat(fd, &st) == 0 && st.st_size > 0) bytes.resize(static_cast<std::size_t>(st.st_size));
  std::size_t got = 0;
  for (;;) {
    if (got == bytes.size()) bytes.resize(got + 4096); // a file that grew meanwhile
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  bytes.resize(got);
  return bytes;
}

inline void write_file(const fs::path &p, const std::uint8_t *data, std::size_t size) {
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
}

// Files taken from the front of an input: for each, a 16-bit little-endian length (0xFFFF:
// the file is absent) and that many bytes; what is left drives the program.
struct InputFile {
  const char *folder; // "KARTOTEK" or "AGENDAS"
  const char *name;
};
inline void lay_files(const fs::path &drive, random_use::Bytes &in,
                      const std::vector<InputFile> &files, const std::uint8_t *data,
                      std::size_t size) {
  std::size_t at = size - in.left();
  for (const InputFile &f : files) {
    std::uint16_t length = in.next16();
    at += 2;
    if (length == 0xFFFF) continue;
    std::size_t n = std::min<std::size_t>(length, size > at ? size - at : 0);
    write_file(drive / "ZODIREDE" / f.folder / f.name, data + at, n);
    for (std::size_t i = 0; i < n; ++i)
      in.next();
    at += n;
  }
}

// Whether the program showed a stop alert during the session: a failure it reported (a
// DOS error, a full disk, a damaged file), which may leave files as they were.
inline bool reported_a_failure(const harness::Session &s) {
  for (const harness::Session::Alert &a : s.alerts())
    if (a.text_utf8.rfind("[3]", 0) == 0) return true;
  return false;
}

// One line per step on stderr: the alerts answered so far, the windows, the dialog up and
// the files of the drive with their sizes.
inline void trace_step(const harness::Session &s, int step) {
  std::string line =
      "step " + std::to_string(step) + ": " + std::to_string(s.alerts().size()) + " alerts";
  if (!s.alerts().empty()) line += " (last " + s.alerts().back().text_utf8 + ")";
  line += ", " + std::to_string(s.windows().size()) + " windows";
  if (s.dialog_up()) line += ", a dialog up";
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(s.drive(), ec);
       it != fs::recursive_directory_iterator(); it.increment(ec))
    if (it->is_regular_file(ec))
      line += " " + it->path().filename().string() + "=" + std::to_string(it->file_size(ec));
  std::fprintf(stderr, "%s\n", line.c_str());
}

// The program on an empty drive prepared by `lay`, every alert answered, `first` done
// (opening a window, say), then up to `max_steps` steps of use taken from `in`; `after`
// looks at the drive once the program has ended.
inline void run_program(const std::function<void(const fs::path &)> &lay,
                        const std::function<void(harness::Session &)> &first, random_use::Bytes &in,
                        int max_steps,
                        const std::function<void(const harness::Session &)> &after = nullptr) {
  private_folders();
  {
    harness::Session s(session_options());
    lay(s.drive());
    try {
      s.auto_answer(1);
      s.start();
      if (first && !s.finished()) first(s);
      // MIRVO_FUZZ_TRACE=1 tells, when an input is replayed, what each step left behind.
      static const bool trace = std::getenv("MIRVO_FUZZ_TRACE") != nullptr;
      for (int i = 0; i < max_steps && !in.empty() && !s.finished(); ++i) {
        random_use::step(s, in);
        if (trace) trace_step(s, i);
      }
    } catch (const harness::Error &) {
    }
    s.stop();
    if (s.finished() && !s.ended_by_shutdown() && s.last_exception()) {
      try {
        std::rethrow_exception(s.last_exception());
      } catch (const std::exception &e) {
        finding(std::string("the program stopped: ") + e.what());
      } catch (...) {
        finding("the program stopped with an exception");
      }
    }
    check_drive_folder(s.drive());
    if (after) after(s);
    empty_drive_folder(s.drive());
  }
  check_nothing_left();
}

} // namespace fuzz
