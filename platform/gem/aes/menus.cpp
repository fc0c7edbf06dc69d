// Menus: the bar that is up, drop-downs that open as the mouse moves over a title and stay
// down until the button is pressed, the Desk menu with the registered accessories, and the
// desktop's own bar.
#include <algorithm>
#include <cstring>

#include "platform/gem/aes/inspect.h"
#include "platform/gem/aes/manager.h"
#include "platform/gem/vdi.h"

namespace gem::detail {
namespace {

// [SECTION] The desktop's own bar: " Desk " and a file menu.
enum : int {
  D_ROOT,
  D_BAR,
  D_ACTIVE,
  D_TDESK,
  D_TFILE,
  D_SCREEN,
  D_BOXDESK,
  D_ABOUT,
  D_SEP1,
  D_BOXFILE,
  D_CLOSEALL,
  D_QUIT,
  D_COUNT
};

char s_tdesk[] = " Desk ";
char s_tfile[] = " Filer ";
char s_about[] = "  Om Mirvo...        ";
char s_sep1[] = "--------------------";
char s_closeall[] = "  Luk alle vinduer   ";
char s_quit[] = "  Afslut";

OBJECT g_desktop_bar[D_COUNT];

std::uintptr_t spec_of(char *text) {
  return reinterpret_cast<std::uintptr_t>(text);
}

void build_desktop_bar() {
  constexpr std::uintptr_t box_spec = 0x00FF1100; // border -1, black border, white fill
  const std::int16_t item_w = 20 * kCharW;
  OBJECT *t = g_desktop_bar;
  t[D_ROOT] = OBJECT{-1, D_BAR, D_SCREEN, G_IBOX, NONE, NORMAL, 0, 0, 0, 640, 480};
  t[D_BAR] =
      OBJECT{D_SCREEN, D_ACTIVE, D_ACTIVE, G_BOX, NONE, NORMAL, 0x00001100, 0, 0, 640, kBoxH};
  t[D_ACTIVE] =
      OBJECT{D_BAR, D_TDESK, D_TFILE, G_IBOX, NONE, NORMAL, 0, 2 * kCharW, 0, 13 * kCharW, kBoxH};
  t[D_TDESK] =
      OBJECT{D_TFILE, -1, -1, G_TITLE, NONE, NORMAL, spec_of(s_tdesk), 0, 0, 6 * kCharW, kBoxH};
  t[D_TFILE] = OBJECT{D_ACTIVE,         -1,         -1, G_TITLE,    NONE, NORMAL,
                      spec_of(s_tfile), 6 * kCharW, 0,  7 * kCharW, kBoxH};
  t[D_SCREEN] =
      OBJECT{D_ROOT, D_BOXDESK, D_BOXFILE, G_IBOX, NONE, NORMAL, 0, 0, kBoxH, 640, 480 - kBoxH};
  t[D_BOXDESK] = OBJECT{D_BOXFILE, D_ABOUT,    D_SEP1, G_BOX,  NONE,      NORMAL,
                        box_spec,  2 * kCharW, 0,      item_w, 2 * kCharH};
  t[D_ABOUT] =
      OBJECT{D_SEP1, -1, -1, G_STRING, NONE, NORMAL, spec_of(s_about), 0, 0, item_w, kCharH};
  t[D_SEP1] = OBJECT{D_BOXDESK,       -1, -1,     G_STRING, NONE,  DISABLED,
                     spec_of(s_sep1), 0,  kCharH, item_w,   kCharH};
  t[D_BOXFILE] = OBJECT{D_SCREEN, D_CLOSEALL, D_QUIT, G_BOX,  NONE,      NORMAL,
                        box_spec, 8 * kCharW, 0,      item_w, 2 * kCharH};
  t[D_CLOSEALL] =
      OBJECT{D_QUIT, -1, -1, G_STRING, NONE, NORMAL, spec_of(s_closeall), 0, 0, item_w, kCharH};
  t[D_QUIT] = OBJECT{D_BOXFILE,       -1, -1,     G_STRING, LASTOB, NORMAL,
                     spec_of(s_quit), 0,  kCharH, item_w,   kCharH};
}

// [SECTION] Tree structure of a menu bar

const char *string_of(const OBJECT &o) {
  std::uintptr_t value = o.ob_spec;
  if (o.ob_flags & INDIRECT) value = *reinterpret_cast<const std::uintptr_t *>(value);
  switch (o.ob_type & 0xFF) {
    case G_STRING:
    case G_TITLE:
    case G_BUTTON:
      return value ? reinterpret_cast<const char *>(value) : "";
    case G_TEXT:
    case G_BOXTEXT:
    case G_FTEXT:
    case G_FBOXTEXT: {
      const TEDINFO *ted = reinterpret_cast<const TEDINFO *>(value);
      return ted && ted->te_ptext ? ted->te_ptext : "";
    }
    default:
      return "";
  }
}

ObjectList children(const OBJECT *tree, int parent) {
  ObjectList out;
  if (parent < 0) return out;
  for (int c = tree[parent].ob_head, guard = 0; c > 0 && c != parent && guard < 1000;
       c = tree[c].ob_next, ++guard)
    out.push_back(c);
  return out;
}

int bar_object(const OBJECT *tree) {
  return tree[0].ob_head;
}
int active_object(const OBJECT *tree) {
  int bar = bar_object(tree);
  return bar > 0 ? tree[bar].ob_head : -1;
}
ObjectList titles_of(const OBJECT *tree) {
  return children(tree, active_object(tree));
}
int screen_object(const OBJECT *tree) {
  int bar = bar_object(tree);
  int next = bar > 0 ? tree[bar].ob_next : -1;
  return next > 0 ? next : -1;
}

// The drop-down box of a title: the boxes follow the titles in order.
int dropdown_of(const OBJECT *tree, int title, int *index = nullptr) {
  ObjectList titles = titles_of(tree);
  ObjectList boxes = children(tree, screen_object(tree));
  for (std::size_t i = 0; i < titles.size() && i < boxes.size(); ++i)
    if (titles[i] == title) {
      if (index) *index = static_cast<int>(i);
      return boxes[i];
    }
  return -1;
}

GRECT rect(int x, int y, int w, int h) {
  return GRECT{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
               static_cast<std::int16_t>(w), static_cast<std::int16_t>(h)};
}

// The drop-down's box as shown: the Desk box (the first) holds its first two items and one
// row per registered accessory.
GRECT dropdown_rect(const OBJECT *tree, int box, int index) {
  GRECT r = object_rect(tree, box);
  if (index == 0) {
    int kept = std::min<int>(2, static_cast<int>(children(tree, box).size()));
    r.g_h = static_cast<std::int16_t>((kept + static_cast<int>(state().desk.size())) * kCharH);
  }
  return r;
}

std::vector<MenuItem> items_of(const OBJECT *tree, int title) {
  std::vector<MenuItem> out;
  int index = -1;
  int box = dropdown_of(tree, title, &index);
  if (box < 0) return out;
  ObjectList items = children(tree, box);
  if (index == 0) items.truncate(2);
  for (int i : items) {
    MenuItem m;
    m.object = i;
    m.text = string_of(tree[i]);
    m.rect = object_rect(tree, i);
    m.enabled = !(tree[i].ob_state & DISABLED);
    m.checked = tree[i].ob_state & CHECKED;
    out.push_back(m);
  }
  if (index == 0) {
    GRECT box_r = object_rect(tree, box);
    GRECT first =
        items.empty() ? rect(box_r.g_x, box_r.g_y, box_r.g_w, kCharH) : object_rect(tree, items[0]);
    const auto &desk = state().desk;
    for (std::size_t j = 0; j < desk.size(); ++j) {
      MenuItem m;
      m.desk_entry = static_cast<int>(j);
      m.text = desk[j].text;
      m.rect = rect(first.g_x, box_r.g_y + static_cast<int>(items.size() + j) * kCharH, first.g_w,
                    kCharH);
      out.push_back(m);
    }
  }
  return out;
}

// The title under the mouse; a disabled title does not drop its menu.
int title_at(const OBJECT *tree, int x, int y) {
  for (int t : titles_of(tree))
    if (contains(object_rect(tree, t), x, y)) return (tree[t].ob_state & DISABLED) ? -1 : t;
  return -1;
}

void draw_title(OBJECT *tree, int title) {
  GRECT r = object_rect(tree, title);
  // The line under the bar stays as menu_bar drew it.
  r.g_h = static_cast<std::int16_t>(std::min<int>(r.g_h, kBoxH - 1 - r.g_y));
  GRECT clip;
  if (!intersect(r, kScreen, clip)) return;
  objc_draw(tree, static_cast<WORD>(bar_object(tree)), MAX_DEPTH, clip.g_x, clip.g_y, clip.g_w,
            clip.g_h);
}

void highlight(const std::vector<MenuItem> &items, int index) {
  if (index < 0 || index >= static_cast<int>(items.size())) return;
  const GRECT &r = items[static_cast<std::size_t>(index)].rect;
  vdi::clear_clip();
  vdi::xor_rect(r);
}

void open_dropdown(OBJECT *tree, int title) {
  State &s = state();
  int index = -1;
  int box = dropdown_of(tree, title, &index);
  tree[title].ob_state |= SELECTED;
  draw_title(tree, title);
  s.menu.open_title = title;
  s.menu.hot_item = -1;
  if (box < 0) {
    s.menu.saved.clear();
    s.menu.saved_rect = GRECT{};
    present();
    return;
  }
  GRECT r = dropdown_rect(tree, box, index);
  // Room for a border drawn outside the box and a shadow.
  GRECT grown = rect(r.g_x - 3, r.g_y - 3, r.g_w + 6, r.g_h + 6);
  intersect(grown, kScreen, s.menu.saved_rect);
  vdi::clear_clip();
  s.menu.saved = vdi::save_area(s.menu.saved_rect);
  if (index == 0) {
    // The Desk box: keep the first two items, hide the rest, and write the accessories'
    // entries in the rows below them; the tree is left as it was.
    ObjectList items = children(tree, box);
    std::vector<std::uint16_t> flags;
    for (std::size_t i = 2; i < items.size(); ++i) {
      flags.push_back(tree[items[i]].ob_flags);
      tree[items[i]].ob_flags |= HIDETREE;
    }
    std::int16_t height = tree[box].ob_height;
    tree[box].ob_height = r.g_h;
    objc_draw(tree, static_cast<WORD>(box), MAX_DEPTH, 0, 0, kScreen.g_w, kScreen.g_h);
    tree[box].ob_height = height;
    for (std::size_t i = 2; i < items.size(); ++i)
      tree[items[i]].ob_flags = flags[i - 2];
    for (const MenuItem &m : items_of(tree, title)) {
      if (m.desk_entry < 0) continue;
      vdi::set_clip(m.rect);
      vdi::text(m.rect.g_x, m.rect.g_y + (m.rect.g_h - kCharH) / 2, m.text.c_str(), IBM, BLACK,
                vdi::MD_TRANS);
    }
    vdi::clear_clip();
  } else {
    objc_draw(tree, static_cast<WORD>(box), MAX_DEPTH, 0, 0, kScreen.g_w, kScreen.g_h);
  }
  present();
}

// Closes the drop-down; the title stays selected when keep_title is set (MN_SELECTED).
void close_dropdown(bool keep_title) {
  State &s = state();
  if (s.menu.open_title < 0) return;
  OBJECT *tree = bar_tree();
  if (!s.menu.saved.empty()) {
    vdi::clear_clip();
    vdi::restore_area(s.menu.saved_rect, s.menu.saved);
  }
  s.menu.saved.clear();
  const int title = s.menu.open_title;
  s.menu = Menu{};
  if (!keep_title) {
    tree[title].ob_state &= static_cast<std::uint16_t>(~SELECTED);
    draw_title(tree, title);
  }
  present();
}

// A click on the desktop's own menu: what the stand-in's desktop does.
void desktop_choice(int item) {
  switch (item) {
    case D_CLOSEALL:
      end_application();
      break;
    case D_QUIT:
      // The one way the program ends: the application first, so that an accessory closes
      // its files and keeps what was typed; the program ends when it waits again.
      gem::request_quit();
      break;
    case D_ABOUT:
      form_alert(1, "[1][Mirvo|GEM-skrivebordet, hvor|tilbeh\x9Brene bor.][  OK  ]");
      break;
    default:
      break;
  }
}

void choose(OBJECT *tree, int title, const MenuItem &item) {
  State &s = state();
  if (item.desk_entry >= 0) {
    // The AES un-inverts the Desk title itself and opens the accessory.
    close_dropdown(false);
    const DeskEntry &e = s.desk[static_cast<std::size_t>(item.desk_entry)];
    post(e.app, AC_OPEN, static_cast<WORD>(item.desk_entry), static_cast<WORD>(item.desk_entry));
    return;
  }
  if (tree == g_desktop_bar) {
    close_dropdown(false);
    desktop_choice(item.object);
    return;
  }
  close_dropdown(true);
  post(kAccessoryApp, MN_SELECTED, static_cast<WORD>(title), static_cast<WORD>(item.object));
}

} // namespace

OBJECT *desktop_bar() {
  return g_desktop_bar;
}

// The end of the application: every window goes, and every accessory hears AC_CLOSE.
void end_application() {
  close_all_windows();
  State &s = state();
  for (int app = 0; app < kMaxApps; ++app) {
    if (app == kDesktopApp || !s.registered[app]) continue;
    WORD id = 0;
    for (std::size_t j = 0; j < s.desk.size(); ++j)
      if (s.desk[j].app == app) {
        id = static_cast<WORD>(j);
        break;
      }
    post(app, AC_CLOSE, id, id);
  }
}

// The desktop's bar is up only while no accessory has a bar of its own up: once an
// accessory has put one up, its bars follow its windows and one of them stays.
OBJECT *bar_tree() {
  const State &s = state();
  return s.app_bar ? s.app_bar : g_desktop_bar;
}

void menu_reset() {
  build_desktop_bar();
}

void draw_bar() {
  OBJECT *tree = bar_tree();
  vdi::clear_clip();
  int bar = bar_object(tree);
  if (bar > 0) objc_draw(tree, static_cast<WORD>(bar), MAX_DEPTH, 0, 0, kScreen.g_w, kBoxH);
  vdi::clear_clip();
  vdi::hline(0, kScreen.g_w - 1, kBoxH - 1, BLACK);
  present();
}

bool menu_is_open() {
  return state().menu.open_title >= 0;
}

void menu_close() {
  close_dropdown(false);
}

bool menu_input(const InputEvent &event) {
  State &s = state();
  // The release of a press that chose an item or closed the menu is the menu's too.
  if (event.kind == InputEvent::ButtonUp && s.menu_press_used) {
    s.menu_press_used = false;
    return true;
  }
  OBJECT *tree = bar_tree();
  const int x = s.mx, y = s.my;
  const bool in_bar = y < kBoxH;
  const int title = title_at(tree, x, y);
  if (!menu_is_open()) {
    if (title >= 0 &&
        (event.kind == InputEvent::MouseMove || event.kind == InputEvent::ButtonDown)) {
      open_dropdown(tree, title);
      return true;
    }
    return in_bar && event.kind != InputEvent::MouseMove;
  }
  if (title >= 0 && title != s.menu.open_title) {
    close_dropdown(false);
    open_dropdown(tree, title);
    return true;
  }
  const std::vector<MenuItem> items = items_of(tree, s.menu.open_title);
  int hot = -1;
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i].enabled && contains(items[i].rect, x, y)) hot = static_cast<int>(i);
  switch (event.kind) {
    case InputEvent::MouseMove: {
      if (hot != s.menu.hot_item) {
        highlight(items, s.menu.hot_item);
        highlight(items, hot);
        s.menu.hot_item = hot;
        present();
      }
      // The drop-down stays down wherever the mouse goes, until the button is pressed.
      return true;
    }
    case InputEvent::ButtonDown:
      // A press on an enabled item chooses it; anywhere else it closes the menu. Either
      // way the press is used up: nothing beneath the menu gets it.
      s.menu_press_used = true;
      if (hot >= 0)
        choose(tree, s.menu.open_title, items[static_cast<std::size_t>(hot)]);
      else
        close_dropdown(false);
      return true;
    default:
      return true;
  }
}

} // namespace gem::detail

namespace gem {

std::vector<MenuTitle> menu_titles() {
  using namespace detail;
  std::vector<MenuTitle> out;
  OBJECT *tree = bar_tree();
  for (int t : titles_of(tree))
    out.push_back(MenuTitle{t, string_of(tree[t]), object_rect(tree, t)});
  return out;
}

std::vector<MenuItem> menu_items(int title_object) {
  return detail::items_of(detail::bar_tree(), title_object);
}

int open_menu_title() {
  return detail::state().menu.open_title;
}

} // namespace gem

using namespace gem::detail;

WORD menu_register(WORD ap_id, const char *text) {
  State &s = state();
  if (!text || static_cast<int>(s.desk.size()) >= kMaxDeskEntries) return -1;
  int app = ap_id >= 0 && ap_id < kMaxApps ? ap_id : kAccessoryApp;
  s.desk.push_back(DeskEntry{app, text});
  s.registered[app] = true;
  return static_cast<WORD>(s.desk.size() - 1);
}

WORD menu_bar(OBJECT *tree, WORD show) {
  State &s = state();
  if (menu_is_open()) close_dropdown(false);
  if (show) {
    if (!tree) return 0;
    s.app_bar = tree;
  } else {
    s.app_bar = nullptr;
  }
  draw_bar();
  return 1;
}

WORD menu_tnormal(OBJECT *tree, WORD title, WORD normal) {
  if (!tree || title < 0) return 0;
  if (normal)
    tree[title].ob_state &= static_cast<std::uint16_t>(~SELECTED);
  else
    tree[title].ob_state |= SELECTED;
  if (tree == bar_tree()) {
    draw_title(tree, title);
    present();
  }
  return 1;
}

WORD menu_ienable(OBJECT *tree, WORD item, WORD enable) {
  if (!tree) return 0;
  const bool redraw = item & 0x8000;
  const int i = item & 0x7FFF;
  if (enable)
    tree[i].ob_state &= static_cast<std::uint16_t>(~DISABLED);
  else
    tree[i].ob_state |= DISABLED;
  // Bit 15 asks for the object to be drawn at once; for a title that is the bar.
  if (redraw && tree == bar_tree() && (tree[i].ob_type & 0xFF) == G_TITLE) {
    draw_title(tree, i);
    present();
  }
  return 1;
}

WORD menu_icheck(OBJECT *tree, WORD item, WORD check) {
  if (!tree || item < 0) return 0;
  if (check)
    tree[item].ob_state |= CHECKED;
  else
    tree[item].ob_state &= static_cast<std::uint16_t>(~CHECKED);
  return 1;
}

WORD menu_text(OBJECT *tree, WORD item, const char *text) {
  if (!tree || item < 0 || !text) return 0;
  char *dst = const_cast<char *>(string_of(tree[item]));
  if (!dst || dst == text) return 0;
  // GEM copies the new text over the old one: the item's buffer must hold it.
  std::memmove(dst, text, std::strlen(text) + 1);
  return 1;
}
