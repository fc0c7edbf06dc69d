// [SECTION] index: Processes / The configuration / Collections / run_setup
#include "mirvo_data/sync/setup.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "mirvo_data/cli.h"
#include "mirvo_data/drive_writer.h"
#include "mirvo_data/exports.h"
#include "mirvo_data/sync/pair_files.h"
#include "mirvo_data/sync/sync.h"

// Takes a user from a server's address to recorded pairs, and later runs vdirsyncer around a plain
// sync. run_setup() writes a configuration, has run_program() start vdirsyncer's discover and
// metasync on it, matches the folders found by collections() with the agendas and card files, and
// records the pairs and a mark in the drive's sync folder. run_vdirsyncer() acts only when that
// mark equals the path paths() gives for the current user. vdir_allowed() and allow_vdir() share a
// list kept in the user's configuration, not on the drive.
extern char **environ;

namespace mirvo_data::sync {
namespace {

namespace fs = std::filesystem;

// The service under which config_text() looks the password up and run_setup() tells the user to
// store it. The two must agree, and a new value would no longer find passwords already stored.
constexpr char kKeyringService[] = "mirvo-sync";

// [SECTION] Processes

// A program by its name on PATH with these arguments, no shell between: what the user typed
// stays one argument. Its output goes where ours goes; `input`, when given, is its standard
// input (vdirsyncer's discover asks before it makes each local collection; a password it
// asks for is read from the terminal).
int run_program(const std::vector<std::string> &args, const std::string *input = nullptr) {
  // The pointers lead into the strings of `args`, which outlive the spawn; posix_spawnp() wants
  // the list closed by a null pointer.
  std::vector<char *> argv;
  for (const std::string &a : args)
    argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  int fds[2] = {-1, -1};
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  // With O_CLOEXEC the child keeps only the copy made on descriptor 0. If it also held the write
  // end, it would never see the end of its input. When there is no pipe, fds stays at -1 and the
  // child reads our own standard input.
  if (input && ::pipe2(fds, O_CLOEXEC) == 0)
    ::posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
  pid_t pid = 0;
  const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  if (fds[0] >= 0) {
    ::close(fds[0]);
    // A pipe exists only when `input` was given, so it can be dereferenced here without another
    // test.
    if (spawned == 0) {
      std::size_t done = 0;
      while (done < input->size()) {
        // write() may take fewer bytes than offered, so `done` moves on by what was taken and the
        // rest is offered again.
        const ssize_t n = ::write(fds[1], input->data() + done, input->size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
      }
    }
    ::close(fds[1]);
  }
  // posix_spawnp() returns its error instead of setting errno. 127 is what a shell reports for a
  // command not found, and no child is left to wait for.
  if (spawned != 0) return 127;
  int status = 0;
  // A signal can interrupt the wait while the child still runs; only that case is tried again.
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return 127;
  // A child ended by a signal has no exit status of its own and gets 128 plus the signal: SIGTERM,
  // 15, gives 143.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool on_path(const std::string &program) {
  const char *path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "/usr/bin:/bin");
  // Empty entries of PATH, which stand for the current folder, are passed over.
  for (std::string d; std::getline(dirs, d, ':');)
    if (!d.empty() && ::access((fs::path(d) / program).c_str(), X_OK) == 0) return true;
  return false;
}

fs::path xdg(const char *variable, const char *fallback) {
  const char *v = std::getenv(variable);
  // Only an absolute value counts. An unset, empty or relative variable falls back to the folder
  // beneath HOME, so the result does not depend on where the program was started.
  if (v && *v == '/') return v;
  const char *home = std::getenv("HOME");
  return fs::path(home ? home : "/") / fallback;
}

// [SECTION] The configuration

std::string json_list(const std::vector<std::string> &items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i)
    out += (i ? ", " : "") + json_string(items[i]);
  return out + "]";
}

// Refuses the empty string and control characters, line breaks among them. Bytes above 0x7F pass,
// so UTF-8 names are accepted.
bool plain_text(const std::string &s) {
  return !s.empty() && std::none_of(s.begin(), s.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
  });
}

struct Paths {
  fs::path config, calendars, contacts, status;
};

// The one source of these paths: set-up writes there, run_vdirsyncer() compares the drive's mark
// with `config`, and vdir_allowed() accepts what lies beneath the two vdir folders. Changing one
// makes existing marks or pairs stop matching.
Paths paths() {
  const fs::path data = xdg("XDG_DATA_HOME", ".local/share") / "mirvo";
  return Paths{xdg("XDG_CONFIG_HOME", ".config") / "mirvo" / "vdirsyncer.conf",
               data / "vdirs" / "calendars", data / "vdirs" / "contacts",
               data / "vdirsyncer-status"};
}

// Chooses the password source in this order: the user's command, secret-tool when it is on PATH,
// else a prompt. The configuration holds only the way to get the password.
std::string config_text(const SetupRequest &q, const Paths &p) {
  std::vector<std::string> fetch;
  if (!q.password_command.empty()) {
    fetch.push_back("command");
    // The command is split at blanks with no regard to quotes: "pass show mail" becomes three
    // arguments after "command", and an argument that itself holds a blank cannot be given.
    std::istringstream words(q.password_command);
    for (std::string w; words >> w;)
      fetch.push_back(w);
  } else if (on_path("secret-tool")) {
    fetch = {"command", "secret-tool", "lookup", "service", kKeyringService, "user", q.user};
  } else {
    fetch = {"prompt", "Password for " + q.user + " at " + q.url};
  }
  // One pair with its two storages: a is the local folder, b the server. "from b" takes the list
  // of collections from the server, and "displayname" as metadata is what later lets collections()
  // read the shown names.
  auto pair = [&](const std::string &name, const fs::path &local, const char *ext,
                  const char *kind) {
    return "[pair " + name + "]\na = " + json_string(name + "_local") +
           "\nb = " + json_string(name + "_remote") +
           "\ncollections = [\"from b\"]\nmetadata = [\"displayname\"]\n\n[storage " + name +
           "_local]\ntype = \"filesystem\"\npath = " + json_string(local.string() + "/") +
           "\nfileext = " + json_string(ext) + "\n\n[storage " + name +
           "_remote]\ntype = " + json_string(kind) + "\nurl = " + json_string(q.url) +
           "\nusername = " + json_string(q.user) + "\npassword.fetch = " + json_list(fetch) +
           "\n\n";
  };
  return "# Written by mirvo-data sync --setup. The password is not here: vdirsyncer fetches it\n"
         "# each time (password.fetch).\n[general]\nstatus_path = " +
         json_string(p.status.string() + "/") + "\n\n" +
         pair("mirvo_calendars", p.calendars, ".ics", "caldav") +
         pair("mirvo_contacts", p.contacts, ".vcf", "carddav");
}

bool write_file(const fs::path &file, const std::string &text, std::string &error) {
  std::error_code ec;
  // The result is not looked at here; opening the folder just below is what decides.
  fs::create_directories(file.parent_path(), ec);
  FolderWriter w;
  if (!w.open(file.parent_path(), error)) return false;
  // The text goes to a hidden name in the same folder and is renamed last, so a reader of `name`
  // finds the old file or the whole new one.
  const std::string name = file.filename().string(), temp = ".new-" + name;
  const auto *b = reinterpret_cast<const std::uint8_t *>(text.data());
  if (!w.write_new(temp, {b, text.size()}, error)) return false;
  ::chmod((file.parent_path() / temp).c_str(), 0600);
  return w.rename(temp, name, error) && w.sync(error);
}

// [SECTION] Vdirs the user allowed

fs::path allowed_vdirs_file() {
  return xdg("XDG_CONFIG_HOME", ".config") / "mirvo" / "sync-vdirs";
}

// The vdir as the file system finds it, links resolved, so that no spelling of a path
// passes for another.
std::string resolved(const fs::path &vdir) {
  // weakly_canonical() also takes a path whose last parts do not exist yet. A failure gives the
  // empty string, which the callers treat as a refusal.
  std::error_code ec;
  const fs::path p = fs::weakly_canonical(fs::absolute(vdir), ec);
  return ec ? std::string() : p.lexically_normal().string();
}

bool beneath(const std::string &path, const fs::path &folder) {
  const std::string base = resolved(folder);
  // The folder itself does not count, only what lies in it. The test for '/' keeps out neighbours
  // that share the beginning: with the base "/d/contacts", the path "/d/contacts2/x" has '2' at
  // position 11 and is refused.
  return !base.empty() && path.size() > base.size() + 1 &&
         path.compare(0, base.size(), base) == 0 && path[base.size()] == '/';
}

std::vector<std::string> allowed_vdirs() {
  std::vector<std::string> out;
  // A missing file gives no lines and so an empty list. Lines that are not absolute paths are
  // skipped.
  std::ifstream in(allowed_vdirs_file());
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] == '/') out.push_back(line);
  return out;
}

} // namespace

bool vdir_allowed(const fs::path &vdir) {
  const std::string path = resolved(vdir);
  if (path.empty()) return false;
  const Paths p = paths();
  if (beneath(path, p.calendars) || beneath(path, p.contacts)) return true;
  const std::vector<std::string> allowed = allowed_vdirs();
  // Listed vdirs must match exactly, so allowing a folder does not allow those beneath it. Because
  // `path` is resolved anew, a link that now leads elsewhere no longer matches its old entry.
  return std::find(allowed.begin(), allowed.end(), path) != allowed.end();
}

bool allow_vdir(const fs::path &vdir, std::string &error) {
  const std::string path = resolved(vdir);
  // The list holds one path a line, so a line break inside a path would be read back as two
  // entries.
  if (path.empty() || path.find('\n') != std::string::npos) {
    error = vdir.string() + ": cannot be recorded as a vdir";
    return false;
  }
  // Nothing is written for a vdir already allowed, which also keeps duplicates out of the list.
  if (vdir_allowed(path)) return true;
  std::string text;
  for (const std::string &a : allowed_vdirs())
    text += a + "\n";
  return write_file(allowed_vdirs_file(), text + path + "\n", error);
}

namespace {

// [SECTION] Collections

struct Collection {
  std::string folder, name;
};

// The subfolders of `dir` as collections, hidden ones left out. A missing or unreadable `dir`
// gives an empty list, because the error code makes the iterator end at once.
std::vector<Collection> collections(const fs::path &dir) {
  std::vector<Collection> out;
  std::error_code ec;
  for (const auto &e : fs::directory_iterator(dir, ec)) {
    if (!e.is_directory() || e.path().filename().string()[0] == '.') continue;
    Collection c{e.path().filename().string(), e.path().filename().string()};
    std::ifstream in(e.path() / "displayname");
    std::string shown;
    // The first line of "displayname" replaces the folder's name only when it is plain text;
    // otherwise the folder's name is shown and matched.
    if (in && std::getline(in, shown) && plain_text(shown)) c.name = shown;
    out.push_back(c);
  }
  // Directory order is arbitrary; sorting makes the matching and the printed list the same from
  // run to run.
  std::sort(out.begin(), out.end(),
            [](const Collection &a, const Collection &b) { return a.folder < b.folder; });
  return out;
}

} // namespace

// True with `recorded` false means there was nothing to run, which is no failure. False comes only
// after vdirsyncer was started for and did not end with 0.
bool run_vdirsyncer(const Reader &r, const std::string &command, bool &recorded,
                    std::string &error) {
  recorded = false;
  // Only the user's own configuration is run, never one the drive names: vdirsyncer runs the
  // commands of a configuration (its password fetch), and a drive may come from anyone.
  // The drive's mark says only that it was set up with that one.
  std::string mark, why;
  if (!read_item(r.drive.root() / kSyncFolder, kVdirsyncerConfigFile, mark, why)) return true;
  const std::string config = paths().config.string();
  while (!mark.empty() && (mark.back() == '\n' || mark.back() == '\r'))
    mark.pop_back();
  struct stat st {};
  // lstat() does not follow links, so the configuration must be a regular file itself. A drive set
  // up under another path or on another computer ends here quietly.
  if (mark != config || ::lstat(config.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return true;
  recorded = true;
  const int status = run_program({"vdirsyncer", "-c", config, command});
  if (status == 0) return true;
  error = "vdirsyncer -c " + config + " " + command + " failed (exit status " +
          std::to_string(status) + ")";
  return false;
}

// [SECTION] run_setup

int run_setup(Reader &r, const SetupRequest &q, std::ostream &out, std::ostream &err) {
  if (!plain_text(q.url) || q.url.find(' ') != std::string::npos ||
      (q.url.rfind("https://", 0) != 0 && q.url.rfind("http://", 0) != 0)) {
    err << "mirvo-data: --setup needs the server's address, http://... or https://...\n";
    return kExitFailed;
  }
  if (!plain_text(q.user)) {
    err << "mirvo-data: --setup needs --user with the server's user name\n";
    return kExitFailed;
  }
  if (!on_path("vdirsyncer")) {
    err << "mirvo-data: vdirsyncer is not installed (sudo apt-get install vdirsyncer)\n";
    return kExitProblems;
  }
  std::string error;
  // The lock lives until the function returns, so it covers both the reading of the drive's names
  // and the writing of the pairs.
  DriveLock lock;
  if (!lock.take(r.drive.root(), error, "set up the sync")) {
    err << "mirvo-data: " << error << "\n";
    return kExitProblems;
  }
  const Paths p = paths();
  // Must come before discover, which is given this file with -c.
  if (!write_file(p.config, config_text(q, p), error)) {
    err << "mirvo-data: " << error << "\n";
    return kExitProblems;
  }
  out << "Wrote the vdirsyncer configuration " << p.config.string() << "\n";
  for (const fs::path &d : {p.calendars, p.contacts, p.status}) {
    std::error_code ec;
    fs::create_directories(d, ec);
  }
  // One "y" for each local collection discover asks about. The 128 bytes fit in a pipe's buffer,
  // so writing them does not wait for the child to read.
  std::string yes;
  for (int i = 0; i < 64; ++i)
    yes += "y\n";
  if (run_program({"vdirsyncer", "-c", p.config.string(), "discover"}, &yes) != 0) {
    err << "mirvo-data: vdirsyncer could not discover the collections of " << q.url << " for "
        << q.user << ".";
    if (q.password_command.empty() && on_path("secret-tool"))
      err << " If the keyring has no password for it yet, store it with\n  secret-tool store "
             "--label=\"Mirvo sync\" service "
          << kKeyringService << " user " << q.user << "\nand run the set-up again.";
    err << "\n";
    return kExitProblems;
  }
  // Brings the display names into the vdirs before collections() reads them. Its exit status is
  // not checked: without names the folder names serve for matching.
  run_program({"vdirsyncer", "-c", p.config.string(), "metasync"});

  // Each collection to the agenda or card file of its name; a lone collection to a lone
  // agenda or card file whatever their names.
  const Settings settings = r.settings();
  const CardCatalogue catalogue = r.catalogue();
  std::vector<std::string> agendas, card_files;
  for (const AgendaEntry &e : settings.entries)
    if (e.in_use) agendas.push_back(e.name);
  for (const CardSlot &s : catalogue.slots)
    if (s.in_use) card_files.push_back(s.name);
  const fs::path folder = r.drive.root() / kSyncFolder;
  std::error_code ec;
  fs::create_directories(folder, ec);
  std::vector<Pair> pairs;
  // Existing pairs are read first, so that a repeated set-up keeps those it does not replace.
  if (!read_pairs(folder / kPairsFile, pairs, error)) {
    err << "mirvo-data: " << error << "\n";
    return kExitProblems;
  }
  int paired = 0;
  auto map = [&](const char *what, const fs::path &dir, const std::vector<std::string> &names,
                 const char *kind) {
    const std::vector<Collection> found = collections(dir);
    for (const Collection &c : found) {
      std::string match;
      // The first name that fits wins. Names from the drive are 8-bit, so the collection's name is
      // converted before it is compared.
      for (const std::string &n : names)
        if (match.empty() && matches_name(n, to_8bit(c.name))) match = n;
      if (match.empty() && found.size() == 1 && names.size() == 1) match = names.front();
      if (match.empty()) {
        out << "  " << kind << " \"" << c.name << "\" (" << (dir / c.folder).string() << "): no "
            << what << " of that name; make one in Mirvo and run the set-up again\n";
        continue;
      }
      out << "  " << kind << " \"" << c.name << "\" <-> " << what << " " << utf8(match) << "\n";
      Pair pair{std::string(what) == "agenda" ? "agenda" : "cards", utf8(match),
                (dir / c.folder).string()};
      // The pair replaces one of the same agenda or card file.
      std::erase_if(pairs,
                    [&](const Pair &o) { return o.what == pair.what && o.name == pair.name; });
      // These vdirs lie beneath the set-up's own folders, so vdir_allowed() accepts them without
      // an entry in the list.
      pairs.push_back(pair);
      ++paired;
    }
  };
  out << "Pairs:\n";
  map("agenda", p.calendars, agendas, "calendar");
  map("card file", p.contacts, card_files, "address book");
  // The mark comes after the pairs: a stop between the two leaves pairs that sync without
  // vdirsyncer, not a mark without its pairs.
  if (!write_pairs(folder, pairs, error) ||
      !write_file(folder / kVdirsyncerConfigFile, p.config.string() + "\n", error)) {
    err << "mirvo-data: " << error << "\n";
    return kExitProblems;
  }
  out << paired << (paired == 1 ? " pair" : " pairs")
      << " set up. mirvo-data sync now runs vdirsyncer, syncs the pairs, and runs vdirsyncer "
         "again.\n";
  // With no pair made the result is a problem, although the configuration and the mark are already
  // written.
  return paired > 0 ? kExitOk : kExitProblems;
}

} // namespace mirvo_data::sync
