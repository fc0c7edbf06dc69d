// A monkey at the screen: thousands of random clicks, keys, menu choices, dialog buttons
// and jumps of time on the rich drive, every alert answered as it shows. Every few steps
// the program must still answer and the files on the disk must hold their invariants.
//
// MIRVO_MONKEY_SEED and MIRVO_MONKEY_STEPS replace the fixed seed and the number of steps;
// a failure names the seed and the step, so that the run can be repeated.
#include <cstdlib>
#include <functional>
#include <random>

#include "tests/reliability/fixture.h"
#include "tests/reliability/random_use.h"

using namespace shell;
using namespace cards;
using namespace calendar;

namespace reliability {
namespace {

std::uint64_t from_environment(const char *name, std::uint64_t fallback) {
  const char *v = std::getenv(name);
  if (!v || !*v) return fallback;
  return std::strtoull(v, nullptr, 0);
}

class Monkey : public RichDrive {
protected:
  // `steps` steps from `seed`; `arm` sets up the disk of each session after its start.
  void run_monkey(std::uint64_t seed, std::uint64_t steps, const std::function<void()> &arm) {
    constexpr std::uint64_t kCheckEvery = 10;
    constexpr std::uint64_t kStepsPerSession = 500; // then a fresh start on the same files
    std::mt19937_64 random(seed);
    std::vector<std::uint8_t> bytes(64);

    SavedDrive between;
    copy_folder(drive().folder(), between.folder());
    std::uint64_t done = 0;
    while (done < steps) {
      harness::Session s;
      between.load_into(s);
      s.start();
      s.auto_answer(1);
      s.run(arm);
      s.desk("  Redozevu");
      for (std::uint64_t n = 0; n < kStepsPerSession && done < steps; ++n, ++done) {
        for (auto &b : bytes)
          b = static_cast<std::uint8_t>(random());
        random_use::Bytes in(bytes.data(), bytes.size());
        random_use::step(s, in);
        const std::string where =
            "seed " + std::to_string(seed) + ", step " + std::to_string(done + 1);
        if (s.finished() && s.ended_by_shutdown()) break; // "  Afslut" of the desktop
        ASSERT_FALSE(s.finished()) << where << ": the program ended";
        if ((done + 1) % kCheckEvery == 0) {
          // It answers: code runs in it and it comes back to wait for the user.
          bool answered = false;
          ASSERT_NO_THROW(s.run([&] { answered = true; })) << where;
          ASSERT_TRUE(answered) << where;
          auto wrong = disk_invariants(s.drive());
          ASSERT_TRUE(wrong.empty()) << where << ": " << wrong.front();
        }
      }
      between.save_from(s);
    }
    RecordProperty("monkey_steps", static_cast<int>(done));
    std::printf("[ figures  ] monkey: %llu steps, seed %llu\n",
                static_cast<unsigned long long>(done), static_cast<unsigned long long>(seed));
    // What the monkey left is still read in full by a fresh start.
    UserData left = data_after_fresh_start(between);
    EXPECT_TRUE(left.broken.empty()) << left.describe();
  }
};

TEST_F(Monkey, RandomUseKeepsTheProgramAnsweringAndTheFilesSound) {
  run_monkey(from_environment("MIRVO_MONKEY_SEED", 19900517),
             from_environment("MIRVO_MONKEY_STEPS", 10000), [] {});
}

// The same on a disk with a few hundred bytes free: writes fail as it fills up, and the files
// must stay sound all the same.
TEST_F(Monkey, RandomUseOnADiskThatFillsUp) {
  run_monkey(from_environment("MIRVO_MONKEY_SEED", 19900517) + 1,
             from_environment("MIRVO_MONKEY_STEPS", 10000) / 5, [] { dos::set_free_space(600); });
}

} // namespace
} // namespace reliability
