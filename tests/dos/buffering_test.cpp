// Reads and writes through the file windows: every handle on a file sees the same bytes,
// sizes include bytes not yet on the host, a crash leaves the files as some earlier call
// left them, failures to put bytes on the host are reported, and nothing is lost at the end.
#include <signal.h>
#include <sys/resource.h>

#include <cstring>
#include <random>

#include "tests/dos/dos_fixture.h"

namespace dostest {
namespace {

using Buffering = DosTest;

std::string read_at(std::uint16_t h, std::uint32_t offset, std::uint16_t count) {
  std::string out(count, '\0');
  EXPECT_EQ(dos::dos_seek(h, offset), at(offset));
  const dos::Result read = dos::dos_read(h, count, out.data());
  EXPECT_FALSE(read.failed);
  out.resize(read.failed ? 0 : read.value);
  return out;
}

void write_at(std::uint16_t h, std::uint32_t offset, const std::string &bytes) {
  EXPECT_EQ(dos::dos_seek(h, offset), at(offset));
  const auto count = static_cast<std::uint16_t>(bytes.size());
  EXPECT_EQ(dos::dos_write(h, count, bytes.data()), ok(count));
}

std::uint32_t size_by_seek(std::uint16_t h) {
  dos::g_regs.ax = 0x4202;
  dos::g_regs.bx = h;
  dos::g_regs.cx = dos::g_regs.dx = 0;
  dos::int21(dos::g_regs);
  EXPECT_EQ(dos::g_regs.error, 0);
  return (static_cast<std::uint32_t>(dos::g_regs.dx) << 16) | dos::g_regs.ax;
}

// What a write at `offset` gives (the seek before it may fail alike).
dos::Result write_at_raw(std::uint16_t h, std::uint32_t offset, const char *bytes) {
  static_cast<void>(dos::dos_seek(h, offset));
  return dos::dos_write(h, static_cast<std::uint16_t>(std::strlen(bytes)), bytes);
}

void other_call() {
  std::uint16_t cx = 0, dx = 0;
  dos::dos_get_date(cx, dx);
}

TEST_F(Buffering, HandlesOnOneFileSeeTheSameBytes) {
  write_host(drive_ / "CARDS.NDX", "0123456789abcdefghij");
  // A second host name of the same file is the same file.
  fs::create_hard_link(drive_ / "CARDS.NDX", drive_ / "LINK.NDX");
  std::uint16_t writer = open_rw("CARDS.NDX");
  std::uint16_t reader = open_ro("CARDS.NDX");
  std::uint16_t linked = open_ro("LINK.NDX");
  // The reader has read ahead before the writer changes those bytes.
  EXPECT_EQ(read_at(reader, 0, 4), "0123");
  write_at(writer, 2, "XY");
  EXPECT_EQ(read_at(reader, 0, 6), "01XY45");
  EXPECT_EQ(read_at(linked, 1, 3), "1XY");
  // Growing and shrinking the file: sizes and short reads follow at once.
  write_at(writer, 20, "KLM");
  EXPECT_EQ(size_by_seek(reader), 23u);
  EXPECT_EQ(read_at(reader, 18, 10), "ijKLM");
  EXPECT_EQ(dos::dos_seek(writer, 10), at(10));
  EXPECT_EQ(dos::dos_write(writer, 0, nullptr), ok(0));
  EXPECT_EQ(size_by_seek(linked), 10u);
  EXPECT_EQ(read_at(reader, 8, 10), "89");
  // One handle writes while the other reads on past the first window.
  std::string big;
  for (int i = 0; i < 4000; ++i)
    big += static_cast<char>('a' + i % 26);
  for (std::size_t at = 0; at < big.size(); at += 33)
    write_at(writer, static_cast<std::uint32_t>(at), big.substr(at, 33));
  std::string back;
  for (std::uint32_t at = 0; at < big.size(); at += 500)
    back += read_at(reader, at, 500);
  EXPECT_EQ(back, big);
  // After any other call the host's own changes are seen, not what was read ahead before.
  other_call();
  write_host(drive_ / "CARDS.NDX", "changed on the host");
  other_call();
  EXPECT_EQ(read_at(reader, 0, 7), "changed");
  for (auto h : {writer, reader, linked})
    EXPECT_EQ(dos::dos_close(h), ok(0));
}

// dos_read and dos_write answer most calls inline, without int21: they must leave the
// registers, counts, positions, call counts and bytes that int21 leaves, call by call, and
// give every call to int21 while anything is armed that has to see it.
TEST_F(Buffering, TheInlineReadAndWriteLeaveWhatInt21Leaves) {
  std::string initial;
  for (int i = 0; i < 3000; ++i)
    initial += static_cast<char>('a' + i % 23);
  write_host(drive_ / "INLINE.NDX", initial);
  write_host(drive_ / "INT21.NDX", initial);
  const std::uint16_t inline_h = open_rw("INLINE.NDX"), int21_h = open_rw("INT21.NDX");
  const std::uint16_t read_only = open_ro("INLINE.NDX");
  struct Step {
    enum Kind { Seek, Read, Write } kind;
    std::uint32_t n; // the offset of a seek, the count of a read or write
    bool to_read_only = false;
  } steps[] = {
      {Step::Read, 33},   {Step::Read, 33},       {Step::Read, 1},        {Step::Read, 64},
      {Step::Read, 65},   {Step::Read, 7},        {Step::Seek, 2990},     {Step::Read, 33}, // short
      {Step::Read, 5},    {Step::Seek, 100},      {Step::Write, 33},      {Step::Write, 33},
      {Step::Write, 2},   {Step::Write, 64},      {Step::Seek, 100},      {Step::Read, 33},
      {Step::Seek, 2995}, {Step::Write, 33},      {Step::Write, 200},     // grows the file
      {Step::Seek, 0},    {Step::Read, 33, true}, {Step::Write, 4, true}, // refused: 5
      {Step::Read, 0},    {Step::Write, 0}, // truncates at the position
  };
  std::uint8_t bytes[256];
  for (std::size_t i = 0; i < sizeof bytes; ++i)
    bytes[i] = static_cast<std::uint8_t>(0x30 + i % 70);
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE("step " + std::to_string(i));
    const Step &st = steps[i];
    if (st.kind == Step::Seek) {
      EXPECT_EQ(dos::dos_seek(inline_h, st.n), at(st.n));
      EXPECT_EQ(dos::dos_seek(int21_h, st.n), at(st.n));
      if (st.to_read_only) {
        EXPECT_EQ(dos::dos_seek(read_only, st.n), at(st.n));
      }
      continue;
    }
    std::uint8_t inline_buffer[256] = {}, int21_buffer[256] = {};
    const std::uint16_t count = static_cast<std::uint16_t>(st.n);
    const int calls_before = dos::calls_made();
    dos::Result got;
    const std::uint16_t h = st.to_read_only ? read_only : inline_h;
    if (st.kind == Step::Read)
      got = dos::dos_read(h, count, inline_buffer);
    else
      got = dos::dos_write(h, count, bytes);
    const dos::Registers after_inline = dos::g_regs;
    EXPECT_EQ(dos::calls_made(), calls_before + 1);
    // The result is what the registers say.
    EXPECT_EQ(got, (dos::Result{after_inline.ax, after_inline.error != 0}));

    dos::Registers r;
    r.ax = st.kind == Step::Read ? 0x3F00 : 0x4000;
    r.bx = st.to_read_only ? static_cast<std::uint16_t>(99) : int21_h; // 99: invalid
    r.cx = count;
    r.ds_dx = st.kind == Step::Read ? static_cast<const void *>(int21_buffer) : bytes;
    if (!st.to_read_only) {
      dos::int21(r);
      EXPECT_EQ(got.value, r.ax);
      EXPECT_EQ(after_inline.error, r.error);
      EXPECT_EQ(after_inline.cx, r.cx);
      EXPECT_EQ(after_inline.bx, inline_h);
      EXPECT_EQ(std::memcmp(inline_buffer, int21_buffer, sizeof inline_buffer), 0);
      EXPECT_EQ(size_by_seek(inline_h) - 0, size_by_seek(int21_h));
    } else if (st.kind == Step::Write) {
      EXPECT_EQ(after_inline.error, 1);
      EXPECT_EQ(after_inline.ax, dos::ERROR_ACCESS_DENIED);
    }
  }
  EXPECT_EQ(dos::dos_close(inline_h), ok(0));
  EXPECT_EQ(dos::dos_close(int21_h), ok(0));
  EXPECT_EQ(dos::dos_close(read_only), ok(0));
  EXPECT_EQ(read_host(drive_ / "INLINE.NDX"), read_host(drive_ / "INT21.NDX"));

  // Armed faults, short writes and crash points see calls the window could have answered.
  const std::uint16_t h = open_rw("INLINE.NDX");
  std::uint8_t entry[33];
  ASSERT_EQ(dos::dos_read(h, 33, entry), ok(33)); // the window now holds the next entries
  dos::fail_call(0x3F, 2, dos::ERROR_ACCESS_DENIED);
  EXPECT_EQ(dos::dos_read(h, 33, entry), ok(33));
  EXPECT_EQ(dos::dos_read(h, 33, entry), fails(dos::ERROR_ACCESS_DENIED));
  dos::clear_faults();
  ASSERT_EQ(dos::dos_write(h, 33, entry), ok(33)); // a dirty run the next writes continue
  dos::short_write(1, 10);
  EXPECT_EQ(dos::dos_write(h, 33, entry), ok(10));
  dos::clear_faults();
  ASSERT_EQ(dos::dos_read(h, 33, entry), ok(33));
  dos::crash_at_call(2);
  EXPECT_EQ(dos::dos_read(h, 33, entry), ok(33));
  EXPECT_THROW(static_cast<void>(dos::dos_read(h, 33, entry)), dos::Crash);
}

TEST_F(Buffering, SizesIncludeBytesNotYetOnTheHost) {
  std::uint16_t h = create("NEW.DTA");
  write_at(h, 0, "abc");
  EXPECT_EQ(size_by_seek(h), 3u);
  // A write past the end leaves a gap that reads as zeros.
  write_at(h, 10, "z");
  EXPECT_EQ(read_at(h, 0, 20), std::string("abc\0\0\0\0\0\0\0z", 11));
  // Find first reports the size DOS has written, the file still open.
  dos::dos_set_dta(dta_);
  ASSERT_EQ(dos::dos_find_first("NEW.DTA", 0), ok(0));
  std::uint32_t size = 0;
  std::memcpy(&size, dta_ + 26, 4);
  EXPECT_EQ(size, 11u);
  dos::dos_close(h);
  EXPECT_EQ(read_host(drive_ / "NEW.DTA"), std::string("abc\0\0\0\0\0\0\0z", 11));
}

// A program of seeks, writes (small, and large enough to bypass the window), reads,
// truncations and other calls on two files, one of them with two handles, against a model
// that applies every call at once. Reads must give what the model holds; a crash at any
// call must leave the host as the model was after some call since the last other call,
// and exactly so when the crash is at an other call.
TEST_F(Buffering, ACrashAtAnyCallLeavesTheFilesAsSomeEarlierCallLeftThem) {
  struct Op {
    enum Kind { Seek, Write, Read, Truncate, Other } kind;
    int handle; // 0: A read-write, 1: B read-write, 2: A read-only
    std::uint32_t offset;
    std::uint32_t count;
  };
  std::mt19937 random(20261223);
  auto pick = [&](std::uint32_t n) { return static_cast<std::uint32_t>(random() % n); };
  std::vector<Op> program;
  for (int i = 0; i < 400; ++i) {
    std::uint32_t r = pick(100);
    int handle = static_cast<int>(pick(3));
    if (r < 30) {
      program.push_back({Op::Seek, handle, pick(300), 0});
    } else if (r < 70) {
      std::uint32_t count = pick(40) == 0 ? 40000 : 1 + pick(60);
      program.push_back({Op::Write, handle % 2, 0, count});
    } else if (r < 88) {
      program.push_back({Op::Read, handle, 0, 1 + pick(80)});
    } else if (r < 92) {
      program.push_back({Op::Truncate, handle % 2, 0, 0});
    } else {
      program.push_back({Op::Other, 0, 0, 0});
    }
  }
  const std::string initial_a(150, 'a'), initial_b = "bbbbbbbbbb";
  struct Model {
    std::string file[2];
    std::uint32_t position[3] = {0, 0, 0};
  };
  auto file_of = [](int handle) { return handle == 1 ? 1 : 0; };
  auto host = [&] {
    return std::array<std::string, 2>{read_host(drive_ / "A"), read_host(drive_ / "B")};
  };

  // Runs the program from a fresh start; without a crash, checks every read and returns the
  // model's files after each call and which calls were other calls.
  auto run = [&](int crash_at) {
    const bool check = crash_at == 0;
    write_host(drive_ / "A", initial_a);
    write_host(drive_ / "B", initial_b);
    dos::reset();
    dos::map_drive('C', drive_);
    std::uint16_t handles[3] = {open_rw("A"), open_rw("B"), open_ro("A")};
    Model m;
    m.file[0] = initial_a;
    m.file[1] = initial_b;
    std::vector<std::array<std::string, 2>> states{{m.file[0], m.file[1]}};
    std::vector<bool> other{true};
    if (crash_at) dos::crash_at_call(crash_at);
    std::uint8_t data[40000];
    for (std::size_t i = 0; i < program.size(); ++i) {
      const Op &op = program[i];
      std::uint16_t h = handles[op.handle];
      std::string &f = m.file[file_of(op.handle)];
      std::uint32_t &pos = m.position[op.handle];
      switch (op.kind) {
        case Op::Seek:
          EXPECT_EQ(dos::dos_seek(h, op.offset), at(op.offset));
          pos = op.offset;
          break;
        case Op::Write: {
          for (std::uint32_t k = 0; k < op.count; ++k)
            data[k] = static_cast<std::uint8_t>('A' + (i + k) % 26);
          const auto count = static_cast<std::uint16_t>(op.count);
          EXPECT_EQ(dos::dos_write(h, count, data), ok(count));
          if (f.size() < pos + op.count) f.resize(pos + op.count, '\0');
          f.replace(pos, op.count, reinterpret_cast<const char *>(data), op.count);
          pos += op.count;
          break;
        }
        case Op::Read: {
          std::string got(op.count, '\0');
          const dos::Result read =
              dos::dos_read(h, static_cast<std::uint16_t>(op.count), got.data());
          EXPECT_FALSE(read.failed);
          got.resize(read.failed ? 0 : read.value);
          std::string want = pos < f.size() ? f.substr(pos, op.count) : std::string();
          if (check) {
            EXPECT_EQ(got, want) << "call " << i + 1;
          }
          pos += static_cast<std::uint32_t>(want.size());
          break;
        }
        case Op::Truncate:
          EXPECT_EQ(dos::dos_write(h, 0, nullptr), ok(0));
          f.resize(pos, '\0');
          break;
        case Op::Other:
          other_call();
          break;
      }
      if (check) states.push_back({m.file[0], m.file[1]});
      other.push_back(op.kind == Op::Other);
    }
    for (auto h : handles)
      EXPECT_EQ(dos::dos_close(h), ok(0));
    return std::make_pair(states, other);
  };

  auto [states, other] = run(0);
  EXPECT_EQ(host(), states.back()); // everything written and closed is on the host
  const int calls = static_cast<int>(program.size());
  for (int k = 1; k <= calls; ++k) {
    SCOPED_TRACE("crash at call " + std::to_string(k));
    EXPECT_THROW(run(k), dos::Crash);
    auto now = host();
    if (other[static_cast<std::size_t>(k)]) {
      EXPECT_EQ(now, states[static_cast<std::size_t>(k - 1)]);
      continue;
    }
    int last_other = k - 1;
    while (!other[static_cast<std::size_t>(last_other)])
      --last_other;
    bool found = false;
    for (int j = last_other; j <= k - 1 && !found; ++j)
      found = now == states[static_cast<std::size_t>(j)];
    EXPECT_TRUE(found) << "A " << now[0].size() << " bytes, B " << now[1].size() << " bytes";
  }
}

TEST_F(Buffering, ALongRunOfWritesReachesTheHostInOrder) {
  // 70000 entries of 33 bytes, twice a full card index as the card index copies it: more
  // than one window of 2 MB (the run goes out when call 63551 does not fit). A crash
  // anywhere leaves a whole number of the first entries, never a later one without an
  // earlier.
  constexpr int kEntries = 70000;
  auto entry = [](int i) {
    char e[34];
    std::snprintf(e, sizeof e, "%032d\n", i);
    return std::string(e, 33);
  };
  std::string all;
  for (int i = 0; i < kEntries; ++i)
    all += entry(i);
  for (int k : {2, 3, 1000, 1987, 1988, 2500, 63550, 63551, 63552, 63553, 70001, 70002}) {
    SCOPED_TRACE("crash at call " + std::to_string(k));
    dos::reset();
    dos::map_drive('C', drive_);
    std::uint16_t h = create("1.TMP");
    dos::crash_at_call(k);
    EXPECT_THROW(
        {
          for (int i = 0; i < kEntries; ++i)
            static_cast<void>(dos::dos_write(h, 33, entry(i).data()));
          dos::dos_close(h); // call 70001
          other_call();
        },
        dos::Crash);
    std::string now = read_host(drive_ / "1.TMP");
    ASSERT_EQ(now.size() % 33, 0u);
    EXPECT_LE(now.size(), std::min<std::size_t>(all.size(), (k - 1) * 33u));
    if (k == 63552) {
      EXPECT_EQ(now.size(), 63550u * 33); // the first run, as the call after it found it
    }
    EXPECT_EQ(now, all.substr(0, now.size()));
    if (k >= kEntries + 1) {
      EXPECT_EQ(now, all); // the close put everything on the host
    }
  }
}

// The bytes of a window are not cleared when a file takes them from one closed before: only
// bytes read from the host or written since may ever be read from it.
TEST_F(Buffering, NothingOfAnEarlierFilesWindowShows) {
  // Windows full of 'O', given back when the files close.
  for (const char *name : {"O1", "O2", "O3", "O4", "O5"}) {
    write_host(drive_ / name, std::string(100000, 'O'));
    std::uint16_t h = open_ro(name);
    for (std::uint32_t from = 0; from < 100000; from += 1000)
      EXPECT_EQ(read_at(h, from, 1000), std::string(1000, 'O'));
    EXPECT_EQ(dos::dos_close(h), ok(0));
  }
  struct Case {
    const char *what;
    std::string host; // the file before (missing when empty and `create`)
    bool create;
    std::vector<std::pair<std::uint32_t, std::string>> writes;
    std::uint32_t dos_truncate_at; // 0: none
    std::uint32_t read_from;
    std::uint16_t read_count;
    std::string expected;
  };
  const std::string hole(100, '\0');
  const Case cases[] = {
      {"a new file read before any write", "", true, {}, 0, 0, 50, ""},
      {"a write past the end leaves a hole of zeros",
       "",
       true,
       {{100, "xyz"}},
       0,
       0,
       103,
       hole + "xyz"},
      {"a short file reads short", "short", false, {}, 0, 0, 60, "short"},
      {"a write after the end of a short file",
       "abc",
       false,
       {{3, "def"}, {10, "k"}},
       0,
       0,
       20,
       std::string("abcdef\0\0\0\0k", 11)},
      {"a truncated file ends at the truncation",
       "",
       true,
       {{0, std::string(50, 'w')}},
       20,
       0,
       60,
       std::string(20, 'w')},
      {"a read starting inside the written bytes",
       "",
       true,
       {{0, "0123456789"}},
       0,
       5,
       40,
       "56789"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.create) write_host(drive_ / "NEW", c.host);
    std::uint16_t h = c.create ? create("NEW") : open_rw("NEW");
    for (const auto &[at, bytes] : c.writes)
      write_at(h, at, bytes);
    if (c.dos_truncate_at) {
      EXPECT_EQ(dos::dos_seek(h, c.dos_truncate_at), at(c.dos_truncate_at));
      EXPECT_EQ(dos::dos_write(h, 0, nullptr), ok(0));
    }
    std::string got(c.read_count, '#');
    EXPECT_EQ(dos::dos_seek(h, c.read_from), at(c.read_from));
    const dos::Result read = dos::dos_read(h, c.read_count, got.data());
    ASSERT_FALSE(read.failed);
    const std::uint16_t n = read.value;
    EXPECT_EQ(got.substr(0, n), c.expected);
    // At the end of the file the rest of the buffer is left as it was.
    EXPECT_EQ(got.substr(n), std::string(c.read_count - n, '#'));
    EXPECT_EQ(dos::dos_close(h), ok(0));
    fs::remove(drive_ / "NEW");
  }
}

// Lets this process write no file past `bytes` (EFBIG from the host), as a full or failing
// disk refuses bytes already accepted by DOS.
class HostFileLimit {
public:
  explicit HostFileLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    old_signal_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~HostFileLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, old_signal_);
  }

private:
  rlimit old_{};
  sighandler_t old_signal_{};
};

TEST_F(Buffering, BytesTheHostRefusesLaterAreReportedByEveryCallOnTheFileAndTheClose) {
  put("OTHER", "o");
  const std::string bytes(300, 'x');
  struct Case {
    const char *what;
    void (*failing)(std::uint16_t h); // puts the written bytes on the host
    bool fails_itself;                // that call is on the file and reports the fault
  };
  const Case cases[] = {
      {"another call", [](std::uint16_t) { other_call(); }, false},
      {"a write elsewhere in the file",
       [](std::uint16_t h) { EXPECT_EQ(write_at_raw(h, 0, "y"), fails(dos::ERROR_WRITE_FAULT)); },
       true},
      {"the close",
       [](std::uint16_t h) { EXPECT_EQ(dos::dos_close(h), fails(dos::ERROR_WRITE_FAULT)); }, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    std::uint16_t h = create("BIG");
    // The file has its block on the host, so a write over it stays behind.
    write_at(h, 0, std::string(4096, 'o'));
    EXPECT_EQ(dos::dos_seek(h, 0), at(0));
    std::uint16_t second = open_ro("BIG");
    {
      HostFileLimit limit(100);
      // DOS takes the bytes; the host refuses them only when they go out (as a failing disk
      // refuses them).
      const auto count = static_cast<std::uint16_t>(bytes.size());
      EXPECT_EQ(dos::dos_write(h, count, bytes.data()), ok(count));
      c.failing(h);
    }
    std::vector<std::uint16_t> still_open{second};
    if (std::strcmp(c.what, "the close") != 0) still_open.push_back(h);
    for (std::uint16_t each : still_open) {
      char buf[4];
      EXPECT_EQ(dos::dos_read(each, 1, buf), fails(dos::ERROR_WRITE_FAULT));
      EXPECT_EQ(dos::dos_seek(each, 0), (dos::SeekResult{dos::ERROR_WRITE_FAULT, true}));
      EXPECT_EQ(dos::dos_write(each, 1, "z"), fails(dos::ERROR_WRITE_FAULT));
      EXPECT_EQ(dos::dos_close(each), fails(dos::ERROR_WRITE_FAULT));
      // Closed all the same.
      EXPECT_EQ(dos::dos_close(each), fails(dos::ERROR_INVALID_HANDLE));
    }
    // Other files are not affected, and the file opened anew works.
    std::uint16_t other = open_ro("OTHER");
    EXPECT_EQ(read_at(other, 0, 1), "o");
    dos::dos_close(other);
    std::uint16_t again = open_rw("BIG");
    write_at(again, 0, "fine");
    EXPECT_EQ(dos::dos_close(again), ok(0));
    EXPECT_EQ(read_host(drive_ / "BIG").substr(0, 4), "fine");
  }
}

TEST_F(Buffering, FreeSpaceIsTakenWhenAWriteIsAccepted) {
  std::uint16_t a = create("A");
  std::uint16_t b = create("B");
  dos::set_free_space(10);
  // Bytes not yet on the host count as the file's: growing on from them takes only the
  // new bytes, and the other file finds them taken.
  EXPECT_EQ(dos::dos_write(a, 6, "aaaaaa"), ok(6));
  EXPECT_EQ(dos::dos_write(a, 3, "ccc"), ok(3));
  EXPECT_EQ(dos::dos_write(b, 6, "bbbbbb"), ok(1));
  // Writing over bytes the file has needs no space.
  EXPECT_EQ(dos::dos_write(b, 0, nullptr), ok(0)); // the size stays 1
  write_at(b, 0, "B");
  write_at(a, 3, "AAAAAA");
  EXPECT_EQ(dos::dos_write(a, 1, "!"), ok(0));
  dos::dos_close(a);
  dos::dos_close(b);
  EXPECT_EQ(read_host(drive_ / "A"), "aaaAAAAAA");
  EXPECT_EQ(read_host(drive_ / "B"), "B");
}

TEST_F(Buffering, ResetAndTheEndOfTheProgramKeepWhatWasWritten) {
  std::uint16_t h = create("OPEN.DTA");
  write_at(h, 0, "left open");
  dos::reset();
  EXPECT_EQ(read_host(drive_ / "OPEN.DTA"), "left open");

  dos::map_drive('C', drive_);
  EXPECT_EXIT(
      {
        std::uint16_t k = dos::dos_create("EXIT.DTA", 0).value;
        static_cast<void>(dos::dos_write(k, 5, "ended"));
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(read_host(drive_ / "EXIT.DTA"), "ended");
}

} // namespace
} // namespace dostest
