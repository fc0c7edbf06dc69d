// A small X client for the real-window tests, doing what a window manager or another
// program does to a window:
//   x_window close ID        sends WM_DELETE_WINDOW, as a window manager's close button does
//   x_window cover X Y W H   maps a plain window there and keeps it until killed; prints its id
//   x_window above A B       exit status 0 when window A is above window B in the stacking
//   x_window raised ID       exit status 0 when window ID is the topmost window with a title
//   x_window where ID        prints X Y W H of the window on the screen (inside any frame)
//   x_window named NAME      prints the windows titled NAME (WM_NAME or _NET_WM_NAME, whatever
//                            their encoding), bottom to top; under a window manager the
//                            client windows inside its frames
// Window ids are decimal or 0x hexadecimal, as xdotool prints and takes them.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

Window parse_id(const char *text) {
  return static_cast<Window>(std::strtoul(text, nullptr, 0));
}

int usage() {
  std::fputs(
      "usage: x_window close ID | cover X Y W H | above A B | raised ID | where ID | named NAME\n",
      stderr);
  return 2;
}

// Whether the client window asks for WM_DELETE_WINDOW, as a window manager checks first.
bool takes_delete(Display *d, Window w, Atom wm_delete) {
  Atom *protocols = nullptr;
  int count = 0;
  bool found = false;
  if (XGetWMProtocols(d, w, &protocols, &count)) {
    for (int i = 0; i < count; ++i)
      found = found || protocols[i] == wm_delete;
    XFree(protocols);
  }
  return found;
}

int close_window(Display *d, Window w) {
  const Atom wm_protocols = XInternAtom(d, "WM_PROTOCOLS", False);
  const Atom wm_delete = XInternAtom(d, "WM_DELETE_WINDOW", False);
  if (!takes_delete(d, w, wm_delete)) {
    std::fprintf(stderr, "x_window: window 0x%lx does not take WM_DELETE_WINDOW\n", w);
    return 1;
  }
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = wm_protocols;
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(wm_delete);
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, w, False, NoEventMask, &e);
  XSync(d, False);
  return 0;
}

// The top-level windows that hold `w` or are it: the child of the root on w's way up.
Window top_level_of(Display *d, Window w) {
  for (;;) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &n)) return 0;
    if (children) XFree(children);
    if (parent == root || parent == 0) return w;
    w = parent;
  }
}

// Mapped children of the root, bottom to top.
std::vector<Window> stacking(Display *d) {
  std::vector<Window> out;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int n = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) return out;
  for (unsigned int i = 0; i < n; ++i) {
    XWindowAttributes a;
    if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable)
      out.push_back(children[i]);
  }
  if (children) XFree(children);
  return out;
}

int place_of(const std::vector<Window> &order, Window w) {
  for (std::size_t i = 0; i < order.size(); ++i)
    if (order[i] == w) return static_cast<int>(i);
  return -1;
}

std::string title_of(Display *d, Window w) {
  for (const char *property : {"_NET_WM_NAME", "WM_NAME"}) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(d, w, XInternAtom(d, property, False), 0, 1024, False, AnyPropertyType,
                           &type, &format, &count, &after, &data) == Success &&
        data) {
      std::string title(reinterpret_cast<char *>(data), count);
      XFree(data);
      if (format == 8) return title;
    }
  }
  return "";
}

// The window titled `name` at or below w (a window manager's frame holds the client's
// window a level or two down); 0 when none.
Window titled(Display *d, Window w, const std::string &name, int depth) {
  if (title_of(d, w) == name) return w;
  if (depth == 0) return 0;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int n = 0;
  Window found = 0;
  if (XQueryTree(d, w, &root, &parent, &children, &n)) {
    for (unsigned int i = 0; i < n && !found; ++i)
      found = titled(d, children[i], name, depth - 1);
    if (children) XFree(children);
  }
  return found;
}

bool titled_any(Display *d, Window w, int depth) {
  if (!title_of(d, w).empty()) return true;
  if (depth == 0) return false;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int n = 0;
  bool found = false;
  if (XQueryTree(d, w, &root, &parent, &children, &n)) {
    for (unsigned int i = 0; i < n && !found; ++i)
      found = titled_any(d, children[i], depth - 1);
    if (children) XFree(children);
  }
  return found;
}

int cover(Display *d, int x, int y, int w, int h) {
  const int screen = DefaultScreen(d);
  Window win = XCreateSimpleWindow(d, DefaultRootWindow(d), x, y, static_cast<unsigned>(w),
                                   static_cast<unsigned>(h), 0, BlackPixel(d, screen),
                                   BlackPixel(d, screen));
  XStoreName(d, win, "x_window cover");
  XSizeHints hints{};
  hints.flags = USPosition | USSize;
  hints.x = x;
  hints.y = y;
  hints.width = w;
  hints.height = h;
  XSetWMNormalHints(d, win, &hints);
  XMapRaised(d, win);
  XSync(d, False);
  std::printf("%lu\n", win);
  std::fflush(stdout);
  for (;;)
    pause();
}

} // namespace

int main(int argc, char **argv) {
  if (argc < 2) return usage();
  Display *d = XOpenDisplay(nullptr);
  if (!d) {
    std::fputs("x_window: cannot open the display\n", stderr);
    return 1;
  }
  const std::string command = argv[1];
  int status = 2;
  if (command == "close" && argc == 3) {
    status = close_window(d, parse_id(argv[2]));
  } else if (command == "cover" && argc == 6) {
    status =
        cover(d, std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
  } else if (command == "above" && argc == 4) {
    const std::vector<Window> order = stacking(d);
    const int a = place_of(order, top_level_of(d, parse_id(argv[2])));
    const int b = place_of(order, top_level_of(d, parse_id(argv[3])));
    status = a >= 0 && b >= 0 && a > b ? 0 : 1;
  } else if (command == "where" && argc == 3) {
    XWindowAttributes a;
    Window child = 0;
    int x = 0, y = 0;
    const Window w = parse_id(argv[2]);
    status = 1;
    if (XGetWindowAttributes(d, w, &a) &&
        XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child)) {
      std::printf("%d %d %d %d\n", x, y, a.width, a.height);
      status = 0;
    }
  } else if (command == "named" && argc == 3) {
    for (Window w : stacking(d))
      if (Window client = titled(d, w, argv[2], 3)) std::printf("%lu\n", client);
    status = 0;
  } else if (command == "raised" && argc == 3) {
    // Topmost among the windows on the screen that show a title (a window manager keeps
    // small or off-screen helper windows of its own mapped too).
    Window top = 0;
    for (Window w : stacking(d)) {
      XWindowAttributes a;
      const bool shown = XGetWindowAttributes(d, w, &a) && a.width > 1 && a.height > 1 &&
                         a.x + a.width > 0 && a.y + a.height > 0;
      if (shown && titled_any(d, w, 3)) top = w;
    }
    status = top != 0 && top == top_level_of(d, parse_id(argv[2])) ? 0 : 1;
  } else {
    usage();
  }
  XCloseDisplay(d);
  return status;
}
