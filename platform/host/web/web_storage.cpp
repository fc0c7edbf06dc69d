/*
 * Turns the page's asynchronous storage into two plain calls that return when the work is done.
 * Opening maps the page's number to a go-ahead and a message; syncing asks first, so the program
 * is suspended only when there is something to write.
 */
#include "platform/host/web/web_storage.h"

#include <emscripten.h>

// 0: ready; 1: another tab holds the data; 2: no lasting storage (the drive is the page's).
EM_ASYNC_JS(int, mirvo_js_open_storage, (const char *home),
            { return await MirvoPage.openStorage(UTF8ToString(home)); });
EM_JS(int, mirvo_js_storage_changed, (), { return MirvoPage.storageChanged() ? 1 : 0; });
EM_ASYNC_JS(void, mirvo_js_sync_storage, (), { await MirvoPage.syncStorage(); });

namespace web_storage {

bool open(std::string &message) {
  message.clear();
  switch (mirvo_js_open_storage(kDataHome)) {
    case 0:
      return true;
    case 1:
      message = "Mirvo is already open in another tab or window of this browser, on the same "
                "data. Close that one first, then reload this page.";
      return false;
    default:
      // True together with a message: the program may start, and the caller has a warning to show.
      message = "This browser keeps no data for the page (a private window?): what you write "
                "lasts only until the page is closed. Use \"download my data\" to keep it.";
      return true;
  }
}

void sync_if_changed() {
  if (mirvo_js_storage_changed()) mirvo_js_sync_storage();
}

} // namespace web_storage
