// Modal dialogs, text copies and comparisons, the alert buffer and the tune player.
#pragma once

#include "layouts/alarm_rules.h"
#include "platform/gem/aes.h"

namespace shell {

// The placement every modal form and notice shares: form_center, its x on the 16-pixel
// grid, form_dial(FMD_START) and the root moved with it, keeping its place inside the
// rectangle. Returns the rectangle (root, outline and shadow) for drawing and for
// form_dial(FMD_FINISH).
GRECT place_dialog(OBJECT *tree);
WORD run_dialog(OBJECT *tree, WORD start);
void obj_text_copy(OBJECT *tree, WORD object, char *buffer, WORD count);
WORD str_equal(const char *a, const char *b);

inline constexpr int kAlertBufferBytes = 200;
extern char g_alert_buffer[kAlertBufferBytes];

// A note: frequency in Hz (0 ends the tune, 20000 is a rest), duration in timer ticks. The
// two alarm tunes are the alarm rules' own (alarm_rules::kAppointmentTune, kAlarmTune), which
// the alarm service plays too; the information tune belongs to the shell's dialog.
using Note = alarm_rules::TuneNote;
extern const Note information_tune[];
void play_tune(const Note *tune);

} // namespace shell
