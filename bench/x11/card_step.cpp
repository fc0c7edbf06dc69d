// The time a click takes to show in a window, as a user sees it: a button press and release
// sent to the X server as input (XTEST), then the window's pixels read back until they
// change, and until they stop changing.
//
//   card_step WINDOW X Y CLICKS [HOLD_MS]
//
// X Y in the window; WINDOW decimal or 0x hexadecimal; the button is released HOLD_MS after
// it was pressed (default 0: at once, the release then waits while the step is drawn).
//
// Prints, for each click and as min and median over CLICKS clicks, the time to the first
// changed pixel, to the final picture (the one the click ends with, allowing for one moving
// outline drawn over it), and to the last change (the picture settled: nothing changed for
// kSettleMs after it, so the last frame of any outline), and the clicks that changed
// nothing. Exit status 1 when a click changed nothing.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kSettleMs = 250; // no change for this long: the step is over
constexpr int kGiveUpMs = 3000;

double ms_since(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// The window's pixels through shared memory, so that a read costs well under a millisecond.
class Grabber {
public:
  Grabber(Display *d, Window w, int width, int height) : d_(d), w_(w) {
    XWindowAttributes a;
    XGetWindowAttributes(d, w, &a);
    image_ = XShmCreateImage(d, a.visual, static_cast<unsigned>(a.depth), ZPixmap, nullptr, &shm_,
                             static_cast<unsigned>(width), static_cast<unsigned>(height));
    shm_.shmid = shmget(IPC_PRIVATE,
                        static_cast<std::size_t>(image_->bytes_per_line) *
                            static_cast<std::size_t>(image_->height),
                        IPC_CREAT | 0600);
    shm_.shmaddr = image_->data = static_cast<char *>(shmat(shm_.shmid, nullptr, 0));
    shm_.readOnly = False;
    XShmAttach(d, &shm_);
    XSync(d, False);
    shmctl(shm_.shmid, IPC_RMID, nullptr); // goes when both sides detach
  }
  ~Grabber() {
    XShmDetach(d_, &shm_);
    XDestroyImage(image_);
    shmdt(shm_.shmaddr);
  }
  int bytes_per_line() const { return image_->bytes_per_line; }
  int bits_per_pixel() const { return image_->bits_per_pixel; }
  std::vector<char> grab() {
    XShmGetImage(d_, w_, image_, 0, 0, AllPlanes);
    return std::vector<char>(image_->data,
                             image_->data + static_cast<std::size_t>(image_->bytes_per_line) *
                                                static_cast<std::size_t>(image_->height));
  }

private:
  Display *d_;
  Window w_;
  XImage *image_ = nullptr;
  XShmSegmentInfo shm_{};
};

// Whether `picture` is `final` apart from at most one dotted outline: every pixel that
// differs lies on the edges of the rectangle that bounds the differences. Text and other
// content that is not yet final differ inside that rectangle too.
bool final_but_an_outline(const std::vector<char> &picture, const std::vector<char> &final,
                          int width, int height, int bytes_per_line) {
  int x0 = width, y0 = height, x1 = -1, y1 = -1;
  auto differs = [&](int x, int y) {
    const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(bytes_per_line) +
                           static_cast<std::size_t>(x) * 4;
    return std::memcmp(&picture[at], &final[at], 3) != 0;
  };
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (differs(x, y)) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
      }
  if (x1 < 0) return true;
  if (x1 - x0 < 2 || y1 - y0 < 2) return false; // a line or a dot: content, not an outline
  for (int y = y0 + 1; y < y1; ++y)
    for (int x = x0 + 1; x < x1; ++x)
      if (differs(x, y)) return false;
  return true;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 5 && argc != 6) {
    std::fputs("usage: card_step WINDOW X Y CLICKS [HOLD_MS]\n", stderr);
    return 2;
  }
  const Window window = static_cast<Window>(std::strtoul(argv[1], nullptr, 0));
  const int x = std::atoi(argv[2]), y = std::atoi(argv[3]), clicks = std::atoi(argv[4]);
  const int hold_ms = argc == 6 ? std::atoi(argv[5]) : 0;
  Display *d = XOpenDisplay(nullptr);
  int event_base, error_base, major, minor;
  if (!d || !XTestQueryExtension(d, &event_base, &error_base, &major, &minor) ||
      !XShmQueryExtension(d)) {
    std::fputs("card_step: no X display with XTEST and MIT-SHM\n", stderr);
    return 2;
  }
  XWindowAttributes a;
  XGetWindowAttributes(d, window, &a);
  int root_x = 0, root_y = 0;
  Window child;
  XTranslateCoordinates(d, window, DefaultRootWindow(d), x, y, &root_x, &root_y, &child);
  auto grabber_owner = std::make_unique<Grabber>(d, window, a.width, a.height);
  Grabber &grabber = *grabber_owner;

  XTestFakeMotionEvent(d, -1, root_x, root_y, CurrentTime);
  XFlush(d);
  // The window's picture still for half a second (a slow start is not a click's time).
  {
    auto still_since = Clock::now(), t0 = still_since;
    std::vector<char> last = grabber.grab();
    while (ms_since(still_since) < 500 && ms_since(t0) < 20000) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      std::vector<char> now = grabber.grab();
      if (now != last) {
        last = std::move(now);
        still_since = Clock::now();
      }
    }
  }
  if (grabber.bits_per_pixel() != 32) {
    std::fputs("card_step: the window is not 32 bits a pixel\n", stderr);
    return 2;
  }
  std::vector<double> first, final_at, settled;
  int unchanged = 0;
  for (int i = 0; i < clicks; ++i) {
    const std::vector<char> before = grabber.grab();
    const auto t0 = Clock::now();
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    if (hold_ms == 0) XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XFlush(d);
    double first_ms = -1, last_ms = -1;
    bool released = hold_ms == 0;
    std::vector<char> previous = before;
    // Every picture the click showed, with the time it was first seen.
    std::vector<std::pair<double, std::vector<char>>> shown;
    for (;;) {
      std::vector<char> now = grabber.grab();
      const double t = ms_since(t0);
      if (!released && t >= hold_ms) {
        XTestFakeButtonEvent(d, 1, False, CurrentTime);
        XFlush(d);
        released = true;
      }
      if (now != previous) {
        if (first_ms < 0) first_ms = t;
        last_ms = t;
        shown.emplace_back(t, now);
        previous = std::move(now);
      }
      if (last_ms >= 0 && t - last_ms > kSettleMs) break;
      if (t > kGiveUpMs) break;
    }
    if (first_ms < 0) {
      ++unchanged;
      continue;
    }
    // The final picture is reached at the first one from which on every picture is the
    // last apart from an outline.
    double final_ms = last_ms;
    for (std::size_t k = shown.size(); k-- > 0;) {
      if (!final_but_an_outline(shown[k].second, shown.back().second, a.width, a.height,
                                grabber.bytes_per_line()))
        break;
      final_ms = shown[k].first;
    }
    std::printf("click %2d  first %6.1f ms  final %6.1f ms  last change %6.1f ms  (%zu pictures)\n",
                i + 1, first_ms, final_ms, last_ms, shown.size());
    first.push_back(first_ms);
    final_at.push_back(final_ms);
    settled.push_back(last_ms);
  }
  grabber_owner.reset();
  XCloseDisplay(d);
  if (first.empty()) {
    std::printf("no click changed the window\n");
    return 1;
  }
  std::printf("clicks %d, changed nothing %d\n", clicks, unchanged);
  std::printf("first changed pixel  min %.1f ms  median %.1f ms\n",
              *std::min_element(first.begin(), first.end()), median(first));
  std::printf("final picture        min %.1f ms  median %.1f ms\n",
              *std::min_element(final_at.begin(), final_at.end()), median(final_at));
  std::printf("picture settled      min %.1f ms  median %.1f ms\n",
              *std::min_element(settled.begin(), settled.end()), median(settled));
  return unchanged ? 1 : 0;
}
