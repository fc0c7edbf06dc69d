// The AES calls of our GEM stand-in, with GEM's names, arguments and results.
//
// Every call that waits (evnt_multi, evnt_timer, form_do, form_alert, form_error,
// graf_watchbox) runs the screen manager until the caller has its event. Ending the
// program, or the end of a test, unwinds out of such a wait with gem::Shutdown.
#pragma once

#include <cstdint>

#include "platform/gem/gem_types.h"

using WORD = std::int16_t;
using UWORD = std::uint16_t;

// The AES global array; word 10 holds the number of colour planes after appl_init.
extern WORD aes_global[15];

// [SECTION] Application and events
WORD appl_init();
WORD evnt_multi(WORD flags, WORD bclicks, WORD bmask, WORD bstate, WORD m1flag, WORD m1x, WORD m1y,
                WORD m1w, WORD m1h, WORD m2flag, WORD m2x, WORD m2y, WORD m2w, WORD m2h,
                WORD *msgbuf, UWORD tlocount, UWORD thicount, WORD *mx, WORD *my, WORD *mbutton,
                WORD *kstate, WORD *kreturn, WORD *breturn);
WORD evnt_timer(UWORD locount, UWORD hicount);

// [SECTION] Menus
WORD menu_register(WORD ap_id, const char *text);
WORD menu_bar(OBJECT *tree, WORD show);
WORD menu_tnormal(OBJECT *tree, WORD title, WORD normal);
WORD menu_ienable(OBJECT *tree, WORD item, WORD enable);
WORD menu_icheck(OBJECT *tree, WORD item, WORD check);
WORD menu_text(OBJECT *tree, WORD item, const char *text);

// [SECTION] Objects
WORD objc_draw(OBJECT *tree, WORD start, WORD depth, WORD xc, WORD yc, WORD wc, WORD hc);
WORD objc_find(OBJECT *tree, WORD start, WORD depth, WORD mx, WORD my);
WORD objc_offset(OBJECT *tree, WORD object, WORD *x, WORD *y);
WORD objc_edit(OBJECT *tree, WORD object, WORD ch, WORD *idx, WORD kind);
WORD objc_change(OBJECT *tree, WORD object, WORD reserved, WORD xc, WORD yc, WORD wc, WORD hc,
                 WORD newstate, WORD redraw);
WORD rsrc_obfix(OBJECT *tree, WORD object);

// [SECTION] Forms
WORD form_do(OBJECT *tree, WORD start);
WORD form_dial(WORD flag, WORD lx, WORD ly, WORD lw, WORD lh, WORD bx, WORD by, WORD bw, WORD bh);
WORD form_alert(WORD defbutton, const char *text);
WORD form_error(WORD code);
WORD form_center(OBJECT *tree, WORD *x, WORD *y, WORD *w, WORD *h);

// [SECTION] Graphics
WORD graf_handle(WORD *wchar, WORD *hchar, WORD *wbox, WORD *hbox);
WORD graf_mouse(WORD form, void *mform);
WORD graf_watchbox(OBJECT *tree, WORD object, WORD instate, WORD outstate);
WORD graf_movebox(WORD w, WORD h, WORD sx, WORD sy, WORD dx, WORD dy);

// [SECTION] Windows
WORD wind_create(WORD kind, WORD x, WORD y, WORD w, WORD h);
WORD wind_open(WORD handle, WORD x, WORD y, WORD w, WORD h);
WORD wind_close(WORD handle);
WORD wind_delete(WORD handle);
WORD wind_get(WORD handle, WORD field, WORD *w1, WORD *w2, WORD *w3, WORD *w4);
WORD wind_set(WORD handle, WORD field, WORD w1, WORD w2, WORD w3, WORD w4);
// WF_NAME and WF_INFO: GEM passes the text's address in two words; here it is one pointer.
// The window keeps the address, so the text must stay valid while the window shows it.
WORD wind_set(WORD handle, WORD field, const char *text);
WORD wind_calc(WORD type, WORD kind, WORD x, WORD y, WORD w, WORD h, WORD *ox, WORD *oy, WORD *ow,
               WORD *oh);
WORD wind_update(WORD mode);
