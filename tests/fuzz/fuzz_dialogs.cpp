// Keys and clicks into each dialog: the first byte chooses the dialog (the card title dialog
// for an add, a delete and a search, the new file name dialog of both tools, the day page,
// the information dialog, the deletion alerts); the rest are keys, typed letters and clicks
// on the dialog's objects or anywhere.
#include "tests/fuzz/fuzz_support.h"

namespace {

// The choice is taken modulo 9, so a first byte of 200 opens case 2, the search. A harness::Error
// from a step here is left to the caller, which then skips the random steps.
void open_dialog(harness::Session &s, int which) {
  auto cards = [&] { s.desk("  Redozevu"); };
  auto calendar = [&] { s.desk("  Duzaveze"); };
  switch (which % 9) {
    case 0:
      cards();
      s.menu("Kort", "Nyt");
      break;
    case 1:
      cards();
      s.menu("Kort", "Nyt");
      s.type("Anna");
      s.key(0x1C0D);
      s.menu("Kort", "Slet");
      break;
    case 2:
      cards();
      s.menu("Kort", "Nyt");
      s.key(0x1C0D);
      s.menu("Kort", "Søg");
      break;
    case 3:
      cards();
      s.menu("Filer", "Nyt");
      break;
    case 4:
      calendar();
      s.menu("Filer", "Nyt");
      break;
    case 5:
      calendar();
      s.click_object("calendar-window-form", 28);
      break; // 17 May
    case 6:
      cards();
      // The item is found by its text, and the first match ends the search; without a match the
      // random steps start with no information dialog chosen.
      for (const auto &[title, item] : random_use::menu_choices(s.menu_bar()))
        if (item.find("Info") != std::string::npos) {
          s.menu(title, item);
          break;
        }
      break;
    case 7:
      cards();
      s.menu("Filer", "Slet");
      break;
    case 8:
      calendar();
      s.menu("Filer", "Nyt");
      s.type("B");
      s.key(0x1C0D);
      s.menu("Filer", "Slet");
      break;
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size < 1) return 0;
  random_use::Bytes in(data + 1, size - 1);
  fuzz::private_folders();
  {
    harness::Session s(fuzz::session_options());
    try {
      s.start();
      open_dialog(s, data[0]);
      for (int i = 0; i < 48 && !in.empty() && !s.finished(); ++i) {
        // Asked anew at each step, since the step before may have closed the dialog or opened
        // another.
        gem::FormInfo f = s.form();
        // A step that raises harness::Error is dropped and the loop goes on; the outer try ends
        // the steps instead, but still reaches the checks below.
        try {
          switch (in.next() % 4) {
            case 0: {
              std::uint8_t k = in.next();
              // Bytes from 200 up take two more bytes as a raw key code, so keys outside the table
              // come up too.
              s.key(k < 200 ? random_use::kKeys[k % std::size(random_use::kKeys)] : in.next16());
              break;
            }
            case 1:
              s.type(random_use::kTyped[in.next() % std::size(random_use::kTyped)]);
              break;
            case 2:
              if (f.tree) s.click_object(f.tree, in.next() % random_use::object_count(f.tree));
              break;
            case 3: {
              // A byte is scaled to 640 by 480: 255 gives x 637 and y 478.
              int x = in.next() * 640 / 256, y = in.next() * 480 / 256;
              s.click(x, y);
              break;
            }
          }
        } catch (const harness::Error &) {
        }
      }
    } catch (const harness::Error &) {
    }
    s.stop();
    if (s.finished() && !s.ended_by_shutdown() && s.last_exception()) {
      try {
        // Thrown again to get at the what() text for the finding.
        std::rethrow_exception(s.last_exception());
      } catch (const std::exception &e) {
        fuzz::finding(std::string("the program stopped: ") + e.what());
      } catch (...) {
        fuzz::finding("the program stopped with an exception");
      }
    }
    fuzz::check_drive_folder(s.drive());
    fuzz::empty_drive_folder(s.drive());
  }
  // Comes after the block above, so the session is already destroyed when leftovers are looked
  // for.
  fuzz::check_nothing_left();
  return 0;
}
