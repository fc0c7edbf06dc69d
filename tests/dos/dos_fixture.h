// A fresh DOS with drive C: on a temporary folder, beside a folder "outside" that no DOS
// call may ever touch, and the virtual clock.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "platform/dos/dos.h"
#include "platform/dos/drives.h"

namespace dos {

// A result as a failed expectation shows it.
template <typename Value> void PrintTo(const BasicResult<Value> &result, std::ostream *out) {
  *out << (result.failed ? "failed, code " : "ok, ") << result.value;
}

} // namespace dos

namespace dostest {

namespace fs = std::filesystem;

// The results a call is expected to hand back.
inline dos::Result ok(std::uint16_t value) {
  return dos::Result{value, false};
}
inline dos::Result fails(std::uint16_t code) {
  return dos::Result{code, true};
}
inline dos::SeekResult at(std::uint32_t position) {
  return dos::SeekResult{position, false};
}

inline std::string read_host(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void write_host(const fs::path &p, const std::string &bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Every entry below a folder (links not followed) with its content or link target, so that
// a comparison shows any change.
inline std::map<std::string, std::string> snapshot(const fs::path &root) {
  std::map<std::string, std::string> out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    std::string key = fs::relative(it->path(), root).string();
    struct stat st {};
    ::lstat(it->path().c_str(), &st);
    if (it->is_symlink())
      out[key] = "link:" + fs::read_symlink(it->path()).string();
    else if (it->is_regular_file())
      out[key] = "file:" + read_host(it->path()) + ":" + std::to_string(st.st_mode);
    else
      out[key] = "other:" + std::to_string(st.st_mode);
  }
  return out;
}

class DosTest : public ::testing::Test {
protected:
  void SetUp() override {
    char tmpl[] = "/tmp/mirvo-dos-XXXXXX";
    base_ = ::mkdtemp(tmpl);
    drive_ = base_ / "C";
    outside_ = base_ / "outside";
    fs::create_directories(drive_);
    write_host(outside_ / "SECRET.TXT", "secret");
    dos::reset();
    dos::map_drive('C', drive_);
    dos::set_current_drive('C');
    mclock::use_virtual_time(mclock::DateTime{1990, 5, 17, 10, 15, 37, 50});
  }

  void TearDown() override {
    dos::reset();
    std::error_code ec;
    for (auto &e : fs::recursive_directory_iterator(base_, ec))
      fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(base_, ec);
  }

  // The names find first / find next return for a pattern, in the order returned.
  std::vector<std::string> find_all(const char *pattern, int attribute = 0) {
    std::vector<std::string> names;
    dos::dos_set_dta(dta_);
    if (dos::dos_find_first(pattern, attribute).failed) return names;
    do {
      names.emplace_back(reinterpret_cast<const char *>(dta_ + 30));
    } while (!dos::dos_find_next().failed);
    return names;
  }

  // Opens (mode 2) and returns the handle, failing the test when DOS refuses.
  std::uint16_t open_rw(const char *name) {
    const dos::Result opened = dos::dos_open(name, 2);
    EXPECT_FALSE(opened.failed) << name << " code " << opened.value;
    return opened.value;
  }

  // Opens for reading (mode 0), failing the test when DOS refuses.
  std::uint16_t open_ro(const char *name) {
    const dos::Result opened = dos::dos_open(name, 0);
    EXPECT_FALSE(opened.failed) << name << " code " << opened.value;
    return opened.value;
  }

  std::uint16_t create(const char *name) {
    const dos::Result created = dos::dos_create(name, 0);
    EXPECT_FALSE(created.failed) << name << " code " << created.value;
    return created.value;
  }

  void put(const char *name, const std::string &bytes) {
    std::uint16_t h = create(name);
    const auto count = static_cast<std::uint16_t>(bytes.size());
    EXPECT_EQ(dos::dos_write(h, count, bytes.data()), ok(count));
    EXPECT_EQ(dos::dos_close(h), ok(0));
  }

  fs::path base_, drive_, outside_;
  std::uint8_t dta_[64] = {};
};

} // namespace dostest
