// A window's input: the presses that count as real user actions, the mouse's back and forward
// buttons, and files dropped onto the view.

#include <string>
#include <utility>

#include "shell/app_core.h"
#include "shell/webview_window_private.h"

namespace orvane::shell {
namespace {

// Mouse buttons 8 and 9 of the X11/Wayland numbering are "back" and "forward"; the DOM numbers
// them 3 and 4.
constexpr guint kBackButton = 8;
constexpr guint kForwardButton = 9;

bool is_history_button(const GdkEventButton* event) {
  return event->button == kBackButton || event->button == kForwardButton;
}

// Replays a back or forward button on the element under the pointer as a DOM mouse event.
void forward_navigation_button(WebKitWebView* view, const GdkEventButton* event) {
  const int dom_button = event->button == kBackButton ? 3 : 4;
  const char* type = event->type == GDK_BUTTON_PRESS ? "mousedown" : "mouseup";
  const int buttons = event->type == GDK_BUTTON_PRESS ? (dom_button == 3 ? 8 : 16) : 0;
  // Only numbers and a fixed event name go into the script.
  const std::string script =
      "(function(x, y) {"
      " var target = document.elementFromPoint(x, y) || document.documentElement;"
      " if (target) target.dispatchEvent(new MouseEvent('" +
      std::string(type) +
      "', {"
      " bubbles: true, cancelable: true, composed: true, view: window,"
      " clientX: x, clientY: y, button: " +
      std::to_string(dom_button) + ", buttons: " + std::to_string(buttons) +
      " }));"
      "})(" +
      std::to_string(static_cast<int>(event->x)) + ", " +
      std::to_string(static_cast<int>(event->y)) + ");";
  webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                      nullptr);
}

// The back and forward buttons go to the page, never to the view's history.
gboolean history_button(WebKitWebView* view, const GdkEventButton* event) {
  if (!is_history_button(event)) return FALSE;
  if (event->type == GDK_BUTTON_PRESS || event->type == GDK_BUTTON_RELEASE) {
    forward_navigation_button(view, event);
  }
  return TRUE;  // the engine must not navigate the history itself
}

}  // namespace

// Real, fresh presses, which no page can make, are what lets a page hand an address to the
// desktop or put up a save dialog; a save dialog needs a pointer press, Enter or Space.
void WebviewWindow::note(UserAction action) {
  if (action == UserAction::kNone) return;
  hand_offs_.note_user_action(std::chrono::steady_clock::now());
  if (action == UserAction::kOtherKey) return;
  if (downloads_) downloads_->note_user_action();
}

gboolean WebviewWindow::button_pressed(GdkEventButton* event) {
  if (event->type == GDK_BUTTON_PRESS) note(UserAction::kPointer);
  return history_button(view_.get(), event);
}

gboolean WebviewWindow::button_released(GdkEventButton* event) {
  return history_button(view_.get(), event);
}

gboolean WebviewWindow::key_pressed(GdkEventKey* event) {
  note(presses_.key_pressed(event->hardware_keycode, event->keyval, event->time));
  return FALSE;
}

gboolean WebviewWindow::key_released(GdkEventKey* event) {
  presses_.key_released(event->hardware_keycode);
  return FALSE;
}

void WebviewWindow::focus_lost() { presses_.forget_keys(); }

// What is dropped from outside (files from another program, or anything else) is taken by the
// shell and reported as a window event; the page never sees it. A drag that started in the view
// (a card the player moves onto a slot) is the page's, and ends in the page.
gboolean WebviewWindow::drag_dropped(GdkDragContext* context, guint time) {
  if (gtk_drag_get_source_widget(context) == GTK_WIDGET(view_.get())) return FALSE;
  taking_drop_ = true;
  gtk_drag_get_data(GTK_WIDGET(view_.get()), context,
                    gdk_atom_intern_static_string("text/uri-list"), time);
  return TRUE;
}

void WebviewWindow::drag_data_received(GdkDragContext* context, GtkSelectionData* data,
                                       guint time) {
  if (!std::exchange(taking_drop_, false)) return;
  g_signal_stop_emission_by_name(view_.get(), "drag-data-received");
  FilesDropped event{spec_.label, {}};
  if (const GStrvPtr uris{gtk_selection_data_get_uris(data)}) {
    for (gchar** uri = uris.get(); *uri != nullptr; ++uri) event.uris.emplace_back(*uri);
  }
  gtk_drag_finish(context, TRUE, FALSE, time);
  App handle = app_;
  handle.core().emit(handle, std::move(event));
}

}  // namespace orvane::shell
