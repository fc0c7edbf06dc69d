// The test harness: the program in a thread of its own, the test thread as the user.
// Control passes back and forth through one mutex and condition variable, so that only
// one of the two threads runs at any moment and GEM's state needs no locking.
#include "tests/support/harness.h"

#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include <sys/mman.h>
#include <ucontext.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MIRVO_HARNESS_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define MIRVO_HARNESS_ASAN 1
#endif
#ifdef MIRVO_HARNESS_ASAN
#include <sanitizer/common_interface_defs.h>
#endif

#include "platform/core/charset.h"
#include "platform/dos/drives.h"
#include "platform/gem/aes.h"
#include "platform/gem/aes/inspect.h"
#include "platform/gem/frontend.h"
#include "platform/gem/vdi.h"
#include "platform/host/devices/key_codes.h"
#include "platform/host/script/screen_targets.h"

namespace harness {

namespace fs = std::filesystem;

std::string utf8(const char *text8) {
  return text8 ? charset::to_utf8(text8) : std::string();
}

namespace {

fs::path make_temp_folder() {
  std::string tmpl = (fs::temp_directory_path() / "mirvo-test-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw Error("cannot create a temporary drive folder");
  return fs::path(tmpl);
}

// The threads programs run in. Starting a thread costs more than many a short session
// (fuzzing runs thousands a second), so a thread whose program has ended waits for the
// next one; sessions that overlap get threads of their own.
class ProgramThread {
public:
  static ProgramThread *take() {
    std::lock_guard lock(pool_mutex());
    auto &idle = pool();
    if (idle.empty()) return new ProgramThread;
    ProgramThread *t = idle.back();
    idle.pop_back();
    return t;
  }
  static void give_back(ProgramThread *t) {
    std::lock_guard lock(pool_mutex());
    pool().push_back(t);
  }

  void run(std::function<void()> job) {
    std::lock_guard lock(mutex_);
    job_ = std::move(job);
    busy_ = true;
    cv_.notify_all();
  }
  // Returns once the job handed to run() has returned.
  void wait_idle() {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [&] { return !busy_; });
  }

private:
  ProgramThread() : thread_([this] { loop(); }) { thread_.detach(); }

  [[noreturn]] void loop() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [&] { return busy_; });
        job = std::move(job_);
      }
      job();
      job = nullptr;
      std::lock_guard lock(mutex_);
      busy_ = false;
      cv_.notify_all();
    }
  }

  static std::mutex &pool_mutex() {
    static std::mutex m;
    return m;
  }
  static std::vector<ProgramThread *> &pool() {
    static std::vector<ProgramThread *> idle;
    return idle;
  }

  std::mutex mutex_;
  std::condition_variable cv_;
  std::function<void()> job_;
  bool busy_ = false;
  std::thread thread_;
};

// A program on a stack of its own in the test's thread (Options::same_thread): handing
// control over is a switch of stacks rather than a wake-up of another thread. The address
// sanitizer is told of every switch, so that it knows which stack is in use.
class Fiber {
public:
  static Fiber *take() {
    static Fiber *idle = nullptr;
    // One fiber serves every session in turn; a second session at the same time gets one
    // of its own.
    Fiber *f = idle && !idle->busy_ ? idle : new Fiber;
    if (!idle) idle = f;
    return f;
  }

  // Runs job on the fiber's stack until it hands back (leave) or returns.
  void start(std::function<void()> job) {
    job_ = std::move(job);
    busy_ = true;
    if (!made_) {
      getcontext(&fiber_);
      fiber_.uc_stack.ss_sp = stack_;
      fiber_.uc_stack.ss_size = kStackBytes;
      fiber_.uc_link = nullptr;
      starting_ = this;
      makecontext(&fiber_, &Fiber::entry, 0);
      made_ = true;
    }
    enter();
  }
  bool busy() const { return busy_; }

  // From the test's side: on with the program until it hands back.
  void enter() {
#ifdef MIRVO_HARNESS_ASAN
    void *fake = nullptr;
    __sanitizer_start_switch_fiber(&fake, stack_, kStackBytes);
    swapcontext(&caller_, &fiber_);
    __sanitizer_finish_switch_fiber(fake, nullptr, nullptr);
#else
    swapcontext(&caller_, &fiber_);
#endif
  }
  // From the program's side: back to the test.
  void leave() {
#ifdef MIRVO_HARNESS_ASAN
    void *fake = nullptr;
    __sanitizer_start_switch_fiber(&fake, caller_bottom_, caller_size_);
    swapcontext(&fiber_, &caller_);
    __sanitizer_finish_switch_fiber(fake, &caller_bottom_, &caller_size_);
#else
    swapcontext(&fiber_, &caller_);
#endif
  }

private:
  static constexpr std::size_t kStackBytes = 8u << 20;

  Fiber() {
    void *p =
        mmap(nullptr, kStackBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw Error("cannot map a stack for the program");
    stack_ = p;
  }

  static void entry() {
    Fiber *f = starting_;
#ifdef MIRVO_HARNESS_ASAN
    __sanitizer_finish_switch_fiber(nullptr, &f->caller_bottom_, &f->caller_size_);
#endif
    for (;;) {
      f->job_();
      f->job_ = nullptr;
      f->busy_ = false;
      f->leave(); // the next start() goes on from here
    }
  }

  static inline Fiber *starting_ = nullptr;
  ucontext_t caller_{}, fiber_{};
  void *stack_ = nullptr;
  const void *caller_bottom_ = nullptr;
  std::size_t caller_size_ = 0;
  std::function<void()> job_;
  bool made_ = false, busy_ = false;
};

} // namespace

struct Session::Impl : gem::FrontEnd {
  Options options;
  fs::path folder;

  std::mutex mutex;
  std::condition_variable cv;
  enum class Turn { Test, Program } turn = Turn::Test;
  ProgramThread *worker = nullptr;
  Fiber *fiber = nullptr;
  bool started = false, finished = false, stopping = false, shutdown = false;
  std::exception_ptr exception;

  // Shared between the threads, touched only by the one whose turn it is.
  std::deque<gem::InputEvent> input;
  std::function<void()> task;
  std::exception_ptr task_exception;
  std::int64_t wait_target = -1;
  bool recheck = false; // the waiting call is to look at its state again once
  int x = 320, y = 240, shift = 0;

  std::vector<Alert> alert_log;
  int auto_button = 0;
  bool answering = false;
  int form = ARROW;
  bool visible = true;

  // [SECTION] The front end, called in the program thread

  bool wait_input(gem::InputEvent &event, std::int64_t deadline, bool idle) override {
    for (;;) {
      if (stopping) throw gem::Shutdown{};
      if (!input.empty()) {
        event = input.front();
        input.pop_front();
        return true;
      }
      if (recheck) {
        recheck = false;
        return false;
      }
      const std::int64_t now = mclock::now_ms();
      if (deadline >= 0 && now >= deadline) return false;
      if (!idle && deadline >= 0) {
        // A pause of the program's own: time passes at once.
        mclock::advance_ms(deadline - now);
        return false;
      }
      if (wait_target >= 0) {
        if (deadline >= 0 && deadline <= wait_target) {
          mclock::advance_ms(deadline - now);
          return false;
        }
        mclock::advance_ms(wait_target - now);
        wait_target = -1;
        continue;
      }
      if (task) {
        auto fn = std::move(task);
        task = nullptr;
        try {
          fn();
        } catch (const gem::Shutdown &) {
          throw;
        } catch (...) {
          task_exception = std::current_exception();
        }
        // The code may have queued messages or changed the screen: the waiting call
        // looks at its state again before it waits on.
        return false;
      }
      hand_to_test();
    }
  }

  void mouse_form(int f, bool v) override {
    form = f;
    visible = v;
  }

  void alert_answered(const std::string &text, int button) override {
    alert_log.push_back(Alert{charset::to_utf8(text), button});
  }

  void hand_to_test() {
    if (fiber) {
      fiber->leave();
      return;
    }
    std::unique_lock lock(mutex);
    turn = Turn::Test;
    cv.notify_all();
    cv.wait(lock, [&] { return turn == Turn::Program; });
  }

  // [SECTION] The test thread's side

  bool running() const { return started && !finished; }

  void resume() {
    if (!running()) return;
    if (fiber) {
      fiber->enter();
    } else {
      std::unique_lock lock(mutex);
      turn = Turn::Program;
      cv.notify_all();
      cv.wait(lock, [&] { return turn == Turn::Test; });
    }
    if (task_exception) {
      auto e = task_exception;
      task_exception = nullptr;
      std::rethrow_exception(e);
    }
  }

  void launch(std::function<void()> program) {
    if (started) throw Error("the session's program has already been started");
    started = true;
    turn = Turn::Program;
    auto job = [this, program = std::move(program)] {
      try {
        program();
      } catch (const gem::Shutdown &) {
        shutdown = true;
        exception = std::current_exception();
      } catch (...) {
        exception = std::current_exception();
      }
      if (fiber) {
        finished = true;
        turn = Turn::Test;
        return;
      }
      // The last touch of this session: the test thread may end it once it sees finished.
      std::unique_lock lock(mutex);
      finished = true;
      turn = Turn::Test;
      cv.notify_all();
    };
    if (options.same_thread) {
      fiber = Fiber::take();
      fiber->start(std::move(job));
      return;
    }
    worker = ProgramThread::take();
    worker->run(std::move(job));
    std::unique_lock lock(mutex);
    cv.wait(lock, [&] { return turn == Turn::Test; });
  }

  void stop() {
    if (running()) {
      stopping = true;
      resume();
    }
    fiber = nullptr; // its job has returned: free for the next session
    if (worker) {
      worker->wait_idle();
      ProgramThread::give_back(worker);
      worker = nullptr;
    }
  }

  gem::InputEvent event(gem::InputEvent::Kind kind) const {
    gem::InputEvent e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    e.shift = shift;
    return e;
  }

  void queue(gem::InputEvent::Kind kind) { input.push_back(event(kind)); }
  void queue_move(int nx, int ny) {
    x = nx;
    y = ny;
    queue(gem::InputEvent::MouseMove);
  }
};

Session::Session(const Options &options) : impl_(std::make_unique<Impl>()) {
  impl_->options = options;
  impl_->folder = options.folder.empty() ? make_temp_folder() : options.folder;
  if (options.create_dirs) {
    fs::create_directories(impl_->folder / "ZODIREDE" / "KARTOTEK");
    fs::create_directories(impl_->folder / "ZODIREDE" / "AGENDAS");
  }
  mclock::use_virtual_time(options.clock);
  dos::reset();
  dos::map_drive('C', impl_->folder);
  dos::set_current_drive('C');
  sound::set_sink(nullptr);
  sound::clear_log();
  gem::Options gem_options;
  gem_options.planes = options.planes;
  gem_options.max_windows = options.max_windows;
  gem::start(gem_options, impl_.get());
  int buttons = 0;
  gem::mouse_state(impl_->x, impl_->y, buttons);
}

Session::~Session() {
  impl_->stop();
  // GEM forgets this front end, which goes away now.
  gem::Options gem_options;
  gem_options.planes = impl_->options.planes;
  gem_options.max_windows = impl_->options.max_windows;
  gem::start(gem_options, nullptr);
  if (impl_->options.folder.empty()) {
    std::error_code ec;
    fs::remove_all(impl_->folder, ec);
  }
}

fs::path Session::drive() const {
  return impl_->folder;
}

fs::path Session::file(const std::string &dos_path) const {
  // Component by component, matching existing names without regard to case as DOS does;
  // a name not found yet is taken in upper case, as DOS creates it.
  fs::path p = impl_->folder;
  std::string part;
  auto step = [&] {
    if (part.empty()) return;
    std::string upper = part;
    for (char &c : upper)
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    fs::path found = p / upper;
    std::error_code ec;
    if (fs::is_directory(p, ec))
      for (const auto &entry : fs::directory_iterator(p, ec)) {
        std::string name = entry.path().filename().string();
        std::string name_upper = name;
        for (char &c : name_upper)
          c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (name_upper == upper) {
          found = entry.path();
          break;
        }
      }
    p = found;
    part.clear();
  };
  std::string rest = dos_path;
  if (rest.size() >= 2 && rest[1] == ':') rest = rest.substr(2);
  for (char c : rest) {
    if (c == '\\' || c == '/')
      step();
    else
      part += c;
  }
  step();
  return p;
}

void Session::start(std::function<void()> program) {
  impl_->launch(std::move(program));
  settle();
}

bool Session::started() const {
  return impl_->started;
}
bool Session::finished() const {
  return impl_->finished;
}
std::exception_ptr Session::last_exception() const {
  return impl_->exception;
}
bool Session::ended_by_shutdown() const {
  return impl_->shutdown;
}

void Session::rethrow_if_failed() const {
  if (impl_->exception && !impl_->shutdown) std::rethrow_exception(impl_->exception);
}

void Session::stop() {
  impl_->stop();
}

// [SECTION] Input

namespace {

void require_running(const Session::Impl &impl, const char *what) {
  if (!impl.started) throw Error(std::string(what) + ": the program has not been started");
  if (impl.finished) throw Error(std::string(what) + ": the program has ended");
}

} // namespace

void Session::settle() {
  // GEM calls made from the test thread may have queued messages for the program.
  if (impl_->input.empty()) impl_->recheck = true;
  impl_->resume();
  impl_->recheck = false;
  // Alerts answered as they show, for as long as the test asked for it; the answers'
  // own clicks come back here and leave the loop to this outer call. A program that shows
  // alert after alert without end is cut off after a hundred.
  if (impl_->answering) return;
  impl_->answering = true;
  try {
    for (int guard = 0; impl_->auto_button && impl_->running() && alert_up() && guard < 100;
         ++guard)
      answer_alert(impl_->auto_button);
  } catch (...) {
    impl_->answering = false;
    throw;
  }
  impl_->answering = false;
}

void Session::move(int x, int y) {
  require_running(*impl_, "move");
  impl_->queue_move(x, y);
  settle();
}

void Session::press(int x, int y) {
  require_running(*impl_, "press");
  impl_->queue_move(x, y);
  impl_->queue(gem::InputEvent::ButtonDown);
  settle();
}

void Session::release(int x, int y) {
  require_running(*impl_, "release");
  impl_->queue_move(x, y);
  impl_->queue(gem::InputEvent::ButtonUp);
  settle();
}

void Session::click(int x, int y) {
  require_running(*impl_, "click");
  impl_->queue_move(x, y);
  impl_->queue(gem::InputEvent::ButtonDown);
  impl_->queue(gem::InputEvent::ButtonUp);
  settle();
}

void Session::double_click(int x, int y) {
  require_running(*impl_, "double_click");
  impl_->queue_move(x, y);
  for (int i = 0; i < 2; ++i) {
    impl_->queue(gem::InputEvent::ButtonDown);
    impl_->queue(gem::InputEvent::ButtonUp);
  }
  settle();
}

void Session::drag(int x1, int y1, int x2, int y2) {
  require_running(*impl_, "drag");
  impl_->queue_move(x1, y1);
  impl_->queue(gem::InputEvent::ButtonDown);
  // A few steps on the way, as a hand moves.
  for (int i = 1; i <= 4; ++i)
    impl_->queue_move(x1 + (x2 - x1) * i / 4, y1 + (y2 - y1) * i / 4);
  impl_->queue(gem::InputEvent::ButtonUp);
  settle();
}

void Session::key(std::uint16_t code, int shift) {
  require_running(*impl_, "key");
  gem::InputEvent e = impl_->event(gem::InputEvent::Key);
  e.key = code;
  e.shift = shift;
  impl_->input.push_back(e);
  settle();
}

void Session::quit() {
  require_running(*impl_, "quit");
  impl_->queue(gem::InputEvent::Quit);
  settle();
}

void Session::away() {
  require_running(*impl_, "away");
  impl_->queue(gem::InputEvent::Away);
  settle();
}

void Session::type(const std::string &text) {
  require_running(*impl_, "type");
  std::size_t i = 0;
  while (i < text.size()) {
    char32_t cp = charset::decode_utf8(text, i);
    std::optional<std::uint16_t> code = host::typed_key_code(cp);
    if (!code) throw Error("type: the keyboard has no key for a character of \"" + text + "\"");
    gem::InputEvent e = impl_->event(gem::InputEvent::Key);
    e.key = *code;
    impl_->input.push_back(e);
  }
  settle();
}

// Acts on a thing named by its meaning, by the rules the script runner follows too: a
// click, or for a menu item onto the title first and then onto the item once the
// drop-down is down.
void Session::act(const char *what, const std::function<host::Target()> &find) {
  require_running(*impl_, what);
  host::Target target;
  try {
    target = find();
  } catch (const host::NotOnScreen &e) {
    throw Error(std::string(what) + ": " + e.what());
  }
  if (target.title_object >= 0) {
    move(target.title_point.x, target.title_point.y);
    if (gem::open_menu_title() != target.title_object)
      throw Error(std::string(what) + ": the menu " + host::quoted(target.title_utf8) +
                  " did not drop down");
  }
  click(target.point.x, target.point.y);
}

void Session::click_object(OBJECT *tree, int object) {
  if (!tree) throw Error("click_object: no such tree");
  const std::string role = gem::role_of_tree(tree);
  act("click_object",
      [&] { return host::object_target(tree, object, role.empty() ? "the tree" : role); });
}

void Session::menu(const std::string &title_utf8, const std::string &item_utf8) {
  act("menu", [&] { return host::menu_target(title_utf8, item_utf8); });
}

void Session::desk(const std::string &entry_utf8) {
  act("desk", [&] { return host::menu_target("", entry_utf8); });
}

void Session::wait_ms(std::int64_t ms) {
  if (ms <= 0) return;
  if (!impl_->running()) {
    mclock::advance_ms(ms);
    return;
  }
  impl_->wait_target = mclock::now_ms() + ms;
  settle();
  // A program that ended on the way leaves the rest of the time to pass here.
  if (impl_->wait_target >= 0) {
    mclock::advance_ms(impl_->wait_target - mclock::now_ms());
    impl_->wait_target = -1;
  }
}

void Session::run(std::function<void()> fn) {
  require_running(*impl_, "run");
  impl_->task = std::move(fn);
  settle();
}

// [SECTION] Alerts

void Session::answer_alert(int button) {
  act("answer_alert", [&] { return host::alert_button_target(button); });
}

void Session::auto_answer(int button) {
  impl_->auto_button = button;
  if (button && impl_->running() && alert_up()) settle();
}

const std::vector<Session::Alert> &Session::alerts() const {
  return impl_->alert_log;
}

bool Session::alert_up() const {
  const gem::FormInfo &f = gem::current_form();
  return f.alert && f.tree;
}

std::string Session::alert_text_utf8() const {
  return alert_up() ? charset::to_utf8(gem::current_form().alert_text) : std::string();
}

// [SECTION] The screen

gem::FormInfo Session::form() const {
  return gem::current_form();
}

bool Session::dialog_up() const {
  const gem::FormInfo &f = gem::current_form();
  return f.tree && !f.alert;
}

std::vector<gem::WindowInfo> Session::windows() const {
  return gem::windows();
}
int Session::top_window() const {
  return gem::top_window();
}
OBJECT *Session::menu_bar() const {
  return gem::menu_bar_tree();
}
std::string Session::menu_bar_role() const {
  return gem::role_of_tree(gem::menu_bar_tree());
}

std::vector<std::string> Session::desk_entries_utf8() const {
  std::vector<std::string> out;
  for (const std::string &e : gem::desk_entries())
    out.push_back(charset::to_utf8(e));
  return out;
}

std::uint8_t Session::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= vdi::kScreenW || y >= vdi::kScreenH) return 0;
  return vdi::screen().pixels[static_cast<std::size_t>(y * vdi::kScreenW + x)];
}

const std::vector<sound::Event> &Session::sounds() const {
  return sound::log();
}
int Session::mouse_form() const {
  return impl_->form;
}
bool Session::mouse_visible() const {
  return impl_->visible;
}

} // namespace harness
