// The start on a data folder in which the program cannot make its two folders: it says why
// and ends with status 1 before anything runs, rather than refusing every use afterwards.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "tests/host/program.h"

namespace {

TEST(DataFolderStart, AFolderThatCannotTakeTheDataFoldersEndsTheStart) {
  if (hosttest::mirvo_binary().empty()) GTEST_SKIP() << "built without MIRVO_BINARY";
  hosttest::TempDir dir;
  namespace fs = std::filesystem;
  std::vector<std::string> argv = {hosttest::mirvo_binary(), "--headless", "--script"};
  const fs::path script = dir.write("s.txt", "desk \"  Duzaveze\"\n");
  argv.push_back(script.string());
  const fs::path folder = dir.path() / "closed";
  fs::create_directories(folder);
  if (::geteuid() == 0) {
    // Root may write anywhere: the program runs as the unprivileged user nobody.
    if (!hosttest::on_path("setpriv")) GTEST_SKIP() << "as root this needs setpriv (util-linux)";
    fs::permissions(dir.path(),
                    fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::permissions(script, fs::perms::others_read, fs::perm_options::add);
    argv.insert(argv.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  }
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
  argv.insert(argv.end(), {"--drive", "C=" + folder.string()});

  const hosttest::Result r = hosttest::run(argv, {{"ASAN_OPTIONS", "detect_leaks=0"}}, 60);
  EXPECT_EQ(r.status, 1) << r.err;
  // One line naming the folder that could not be made and why.
  EXPECT_EQ(r.err.rfind("mirvo: cannot make " + (folder / "ZODIREDE").string(), 0), 0u) << r.err;
  EXPECT_TRUE(r.err.ends_with(": Permission denied\n")) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_EQ(r.out, "") << "the script ran";
  EXPECT_FALSE(fs::exists(folder / "ZODIREDE"));
}

} // namespace
