// Drive set-up: the default data folder, mapping, and the one-program-per-folder lock.
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "tests/dos/dos_fixture.h"

namespace dostest {
namespace {

using Drives = DosTest;

// Sets an environment variable for one scope.
class Env {
public:
  // A null value removes the variable for the scope. The old setting comes back in the destructor,
  // so it is restored even when an ASSERT leaves the test early.
  Env(const char *name, const char *value) : name_(name) {
    // The old text is copied because setenv may invalidate the pointer from getenv. The flag tells
    // a variable that was set but empty from one that was not set.
    if (const char *old = std::getenv(name)) old_ = old, had_ = true;
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~Env() {
    if (had_)
      ::setenv(name_.c_str(), old_.c_str(), 1);
    else
      ::unsetenv(name_.c_str());
  }

private:
  std::string name_, old_;
  bool had_ = false;
};

TEST_F(Drives, DefaultDataFolderIsCreatedWithTheTwoDirectories) {
  Env xdg("XDG_DATA_HOME", (base_ / "xdg").c_str());
  fs::path c = dos::default_data_folder();
  EXPECT_EQ(c, base_ / "xdg" / "mirvo" / "C");
  EXPECT_TRUE(fs::is_directory(c / "ZODIREDE" / "KARTOTEK"));
  EXPECT_TRUE(fs::is_directory(c / "ZODIREDE" / "AGENDAS"));
  // An existing folder is used as it is: what the user removed is not made again.
  fs::remove_all(c / "ZODIREDE");
  write_host(c / "MINE", "x");
  EXPECT_EQ(dos::default_data_folder(), c);
  EXPECT_FALSE(fs::exists(c / "ZODIREDE"));
  EXPECT_EQ(read_host(c / "MINE"), "x");
}

TEST_F(Drives, DefaultDataFolderFallsBackToHome) {
  Env home("HOME", (base_ / "home").c_str());
  // Unset, empty and relative values must all lead to the folder under HOME. The cast gives the
  // list one element type; a bare nullptr beside string literals would not compile.
  for (const char *xdg_value : {static_cast<const char *>(nullptr), "", "relative/path"}) {
    Env xdg("XDG_DATA_HOME", xdg_value);
    EXPECT_EQ(dos::default_data_folder(), base_ / "home" / ".local" / "share" / "mirvo" / "C");
  }
  EXPECT_TRUE(fs::is_directory(base_ / "home/.local/share/mirvo/C/ZODIREDE/AGENDAS"));
  EXPECT_FALSE(fs::exists(base_ / "relative"));
}

TEST_F(Drives, MapDriveNeedsAnExistingFolder) {
  EXPECT_THROW(dos::map_drive('D', base_ / "missing"), std::filesystem::filesystem_error);
  // An ordinary file exists at this path, so a check for existence alone would accept it.
  write_host(base_ / "plain", "");
  EXPECT_THROW(dos::map_drive('D', base_ / "plain"), std::filesystem::filesystem_error);
  // The folder is valid here, so only the drive letter can be the reason for the exception.
  EXPECT_THROW(dos::map_drive('1', drive_), std::invalid_argument);
  EXPECT_THROW(dos::set_current_drive('?'), std::invalid_argument);
}

// Both attempts come from the same process, so the lock must also hold against its own owner until
// unlock_drives is called.
TEST_F(Drives, SecondLockOnTheSameFolderIsRefusedAtOnce) {
  std::string message;
  ASSERT_TRUE(dos::lock_drive(drive_, message)) << message;
  EXPECT_TRUE(message.empty());
  EXPECT_FALSE(dos::lock_drive(drive_, message));
  EXPECT_NE(message.find("in use by another Mirvo"), std::string::npos) << message;
  EXPECT_NE(message.find(drive_.string()), std::string::npos) << message;
  // The lock file is invisible to DOS and cannot be reached by any DOS name.
  EXPECT_TRUE(find_all("*.*").empty());
  EXPECT_TRUE(find_all("*").empty());
  dos::unlock_drives();
  EXPECT_TRUE(dos::lock_drive(drive_, message)) << message;
  dos::unlock_drives();
}

TEST_F(Drives, LockOfAnotherProcessIsReportedAndReleasedWhenItDies) {
  // The child sends one byte after its attempt to lock. The parent's read blocks until then, so
  // the order is certain without a delay.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child leaves only through _exit or a signal, so it never returns into the test runner it
  // was copied from.
  if (child == 0) {
    std::string message;
    char ok = dos::lock_drive(drive_, message) ? 'y' : 'n';
    if (::write(ready[1], &ok, 1) != 1) ::_exit(2);
    ::pause(); // holds the lock until killed
    ::_exit(0);
  }
  char ok = 0;
  ASSERT_EQ(::read(ready[0], &ok, 1), 1);
  ASSERT_EQ(ok, 'y');
  std::string message;
  EXPECT_FALSE(dos::lock_drive(drive_, message));
  EXPECT_NE(message.find("(process " + std::to_string(child) + ")"), std::string::npos) << message;
  // A crash of the first program frees the folder; the lock is not left behind.
  ::kill(child, SIGKILL);
  // kill only sends the signal. Waiting for the child makes sure that it has ended, and its lock
  // with it, before the folder is tried again.
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(dos::lock_drive(drive_, message)) << message;
  dos::unlock_drives();
  ::close(ready[0]);
  ::close(ready[1]);
}

// The alarm service holds the lock only for a short write: a start in that moment waits for
// it and then has the folder; the service, for its part, never waits for a Mirvo.
TEST_F(Drives, AStartWaitsForTheAlarmServicesShortHold) {
  const int held = dos::hold_drive_lock(drive_);
  ASSERT_GE(held, 0);
  EXPECT_EQ(dos::hold_drive_lock(drive_), dos::kLockBusy);
  std::thread service([held] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    dos::release_drive_lock(held);
  });
  std::string message;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(dos::lock_drive(drive_, message)) << message;
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
  service.join();
  EXPECT_EQ(dos::hold_drive_lock(drive_), dos::kLockBusy) << "the service took a Mirvo's drive";
  dos::unlock_drives();
}

TEST_F(Drives, AFolderThatCannotBeWrittenNeedsNoLock) {
  // Run as an ordinary user in a child process: permissions do not bind root.
  fs::permissions(base_, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  // Replaces all permission bits, leaving nobody the right to write. TearDown adds the owner's
  // rights back so that the folder can be removed.
  fs::permissions(drive_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                              fs::perms::others_exec);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Root gives up its groups and group id before its user id, because after setuid it would no
    // longer be allowed to change them. An ordinary user skips this. Exit code 3 means that the
    // switch failed, 1 that the lock was refused or left a message.
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
      ::_exit(3);
    std::string message;
    bool ok = dos::lock_drive(drive_, message);
    if (!ok) std::fprintf(stderr, "%s\n", message.c_str());
    ::_exit(ok && message.empty() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // The exit code has a meaning only if the child ended normally, so this is asserted first.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(fs::exists(drive_ / ".mirvo-lock"));
}

TEST_F(Drives, LockOfAMissingFolderFailsWithAMessage) {
  std::string message;
  // Unlike a folder that is merely not writable, a missing one must count as a failure.
  EXPECT_FALSE(dos::lock_drive(base_ / "missing", message));
  EXPECT_NE(message.find("cannot lock"), std::string::npos) << message;
}

} // namespace
} // namespace dostest
