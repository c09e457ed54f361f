// A window's context menu: the engine's, without the entries that can never work in this window,
// and with "Open Link" made the client's own.

#include <gio/gio.h>

#include <chrono>
#include <string>

#include "shell/app_core.h"
#include "shell/glib_callback.h"
#include "shell/opener.h"
#include "shell/webview_window_private.h"

namespace orvane::shell {
namespace {

// Entries whose action this window can never carry out: it opens no other window, and it saves
// only the files the game's page itself offers (a download of the page, after the player's
// action on it), never a link or a medium the player points at.
bool never_works_here(WebKitContextMenuAction action) {
  switch (action) {
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW:
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW:
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW:
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW:
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW:
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK:
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK:
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK:
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_AUDIO_TO_DISK:
    case WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT:
      return true;
    default:
      return false;
  }
}

}  // namespace

gboolean WebviewWindow::context_menu(WebKitContextMenu* menu, WebKitHitTestResult* hit) {
  const gchar* link = hit != nullptr && webkit_hit_test_result_context_is_link(hit)
                          ? webkit_hit_test_result_get_link_uri(hit)
                          : nullptr;
  GList* items = webkit_context_menu_get_items(menu);
  unsigned position = 0;
  for (GList* item = items; item != nullptr;) {
    auto* entry = WEBKIT_CONTEXT_MENU_ITEM(item->data);
    item = item->next;  // before the entry may go
    const WebKitContextMenuAction action = webkit_context_menu_item_get_stock_action(entry);
    if (never_works_here(action)) {
      webkit_context_menu_remove(menu, entry);
      continue;
    }
    if (action == WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK && link != nullptr) {
      // The engine's own entry loads the link as if the page had asked, and a link off the site
      // is then a page's hand-off with no action behind it. The choice is the player's: the
      // client's own entry carries it out.
      auto open =
          GRef<GSimpleAction>::adopt(g_simple_action_new("open-link", G_VARIANT_TYPE_STRING));
      // Held by the action, which the menu's entry holds: the window may be gone when the
      // player chooses.
      connect_signal<void(GSimpleAction*, GVariant*)>(
          open.get(), "activate",
          [app = app_, label = options_.label](GSimpleAction*, GVariant* target) {
            App handle = app;
            if (WebviewWindow* window = handle.core().window(label)) {
              window->open_link_chosen(g_variant_get_string(target, nullptr));
            }
          });
      WebKitContextMenuItem* own = webkit_context_menu_item_new_from_gaction(
          G_ACTION(open.get()), "Open Link", g_variant_new_string(link));
      webkit_context_menu_remove(menu, entry);
      webkit_context_menu_insert(menu, own, static_cast<gint>(position));
    }
    ++position;
  }
  return FALSE;  // the engine shows what is left
}

// The player chose "Open Link" in the client's menu: a user action of its own, which hands the
// link to the desktop once, or loads it here when it is the game's.
void WebviewWindow::open_link_chosen(const std::string& address) {
  const NavigationHandler& handler = options_.navigation_handler;
  const auto target = url::parse(address);
  if (!target || !view_) return;
  switch (handler ? handler(*target) : NavigationVerdict::kAllow) {
    case NavigationVerdict::kAllow:
      webkit_web_view_load_uri(view_.get(), target->href().c_str());
      return;
    case NavigationVerdict::kHandOff:
      hand_offs_.note_user_action(std::chrono::steady_clock::now());
      if (admit_hand_off(target->href(), Gesture::kClaimed)) (void)open_external(target->href());
      return;
    case NavigationVerdict::kDeny:
      return;
  }
}

}  // namespace orvane::shell
