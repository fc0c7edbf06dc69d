// The time a click takes to show in a window, as a user sees it: a button press and release
// sent to the X server as input (XTEST), then the window's pixels read back until they
// change, and until they stop changing.
//
//   card_step WINDOW X Y CLICKS [HOLD_MS]
//
// X Y in the window; WINDOW decimal or 0x hexadecimal; the button is released HOLD_MS after
// it was pressed (default 0: at once, the release then waits while the step is drawn).
//
// Prints, over CLICKS clicks, min and median of the time to the first changed pixel and to
// the last change (the picture settled: nothing changed for kSettleMs after it), and the
// clicks that changed nothing. Exit status 1 when a click changed nothing.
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
  std::vector<double> first, settled;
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
        previous = std::move(now);
      }
      if (last_ms >= 0 && t - last_ms > kSettleMs) break;
      if (t > kGiveUpMs) break;
    }
    if (first_ms < 0) {
      ++unchanged;
      continue;
    }
    first.push_back(first_ms);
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
  std::printf("picture settled      min %.1f ms  median %.1f ms\n",
              *std::min_element(settled.begin(), settled.end()), median(settled));
  return unchanged ? 1 : 0;
}
