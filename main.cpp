// mirvo: the launcher. It sets up the host, the DOS drives, the clock and the GEM screen,
// then starts the accessory.
#include <cstdio>
#include <cstring>

namespace {
const char kUsage[] =
    "usage: mirvo [options]\n"
    "  --help              this text\n"
    "  --version           the program's version\n";
}

int main(int argc, char **argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::puts("mirvo 2.0.0");
      return 0;
    }
    std::fprintf(stderr, "mirvo: unknown option %s\n%s", argv[i], kUsage);
    return 2;
  }
  std::fputs("mirvo: the screen is not built yet; see --help\n", stderr);
  return 1;
}
