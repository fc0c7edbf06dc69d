// What every fuzz target shares: a private temporary folder for the process (TMPDIR, and
// the working folder inside it), the check that an input left nothing outside its drive
// folder, and a run of the whole program on a drive laid down from the input.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/gem/screen.h"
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
};
inline Private &private_folders() {
  static Private p = [] {
    std::string tmpl = (fs::temp_directory_path() / "mirvo-fuzz-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) finding("cannot make a temporary folder");
    Private q{fs::path(tmpl), fs::current_path(), {}};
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

// Every file of a drive folder lies in ZODIREDE\KARTOTEK or ZODIREDE\AGENDAS.
inline void check_drive_folder(const fs::path &drive) {
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(drive, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    fs::path rel = fs::relative(it->path(), drive, ec);
    std::vector<std::string> parts;
    for (const auto &p : rel)
      parts.push_back(p.string());
    bool ok = false;
    if (it->is_directory(ec) && !it->is_symlink(ec)) {
      ok = (parts.size() == 1 && parts[0] == "ZODIREDE") ||
           (parts.size() == 2 && parts[0] == "ZODIREDE" &&
            (parts[1] == "KARTOTEK" || parts[1] == "AGENDAS"));
    } else if (it->is_regular_file(ec) && !it->is_symlink(ec)) {
      ok = parts.size() == 3 && parts[0] == "ZODIREDE" &&
           (parts[1] == "KARTOTEK" || parts[1] == "AGENDAS");
    }
    if (!ok) finding("created outside the data folders: " + rel.string());
  }
}

// After an input: nothing left in the temporary folder, nothing new in the working folder.
inline void check_nothing_left() {
  const Private &p = private_folders();
  std::error_code ec;
  for (const auto &entry : fs::directory_iterator(p.root, ec))
    finding("left in the temporary folder: " + entry.path().string());
  for (const auto &entry : fs::directory_iterator(p.cwd, ec))
    if (!p.cwd_names.count(entry.path().filename().string()))
      finding("created in the working folder: " + entry.path().string());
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

// The program on a fresh drive prepared by `lay`, every alert answered, `first` done
// (opening a window, say), then up to `max_steps` steps of use taken from `in`.
inline void run_program(const std::function<void(const fs::path &)> &lay,
                        const std::function<void(harness::Session &)> &first, random_use::Bytes &in,
                        int max_steps) {
  private_folders();
  {
    harness::Session s;
    lay(s.drive());
    try {
      s.auto_answer(1);
      s.start();
      if (first && !s.finished()) first(s);
      for (int i = 0; i < max_steps && !in.empty() && !s.finished(); ++i)
        random_use::step(s, in);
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
  }
  check_nothing_left();
}

} // namespace fuzz
