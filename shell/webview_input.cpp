// A window's input: the presses that count as real user actions, the keys a desktop player
// reaches for, the mouse's back and forward buttons, and files dropped onto the view.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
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

// Set on the view while the page prevented the last back or forward press.
constexpr const char* kPressPrevented = "orvane-history-press-prevented";

// The page's answer to a replayed back or forward button: whether it left the event (its
// dispatch was not prevented). A release the page left, after a press it left, moves the view's
// history as the key would.
void replayed(GObject* source, GAsyncResult* result, gpointer data) {
  auto* view = WEBKIT_WEB_VIEW(source);
  const auto button = static_cast<guint>(GPOINTER_TO_UINT(data) >> 1);
  const bool release = (GPOINTER_TO_UINT(data) & 1) != 0;
  const auto value =
      GRef<JSCValue>::adopt(webkit_web_view_evaluate_javascript_finish(view, result, nullptr));
  const bool left = value && jsc_value_is_boolean(value.get()) && jsc_value_to_boolean(value.get());
  if (!release) {
    g_object_set_data(source, kPressPrevented, GINT_TO_POINTER(left ? 0 : 1));
    return;
  }
  if (!left || g_object_get_data(source, kPressPrevented) != nullptr) return;
  if (button == kBackButton && webkit_web_view_can_go_back(view)) webkit_web_view_go_back(view);
  if (button == kForwardButton && webkit_web_view_can_go_forward(view)) {
    webkit_web_view_go_forward(view);
  }
}

// Replays a back or forward button on the element under the pointer as a DOM mouse event.
void forward_navigation_button(WebKitWebView* view, const GdkEventButton* event) {
  const int dom_button = event->button == kBackButton ? 3 : 4;
  const bool release = event->type == GDK_BUTTON_RELEASE;
  const char* type = release ? "mouseup" : "mousedown";
  const int buttons = release ? 0 : (dom_button == 3 ? 8 : 16);
  // Only numbers and a fixed event name go into the script.
  const std::string script =
      "(function(x, y) {"
      " var target = document.elementFromPoint(x, y) || document.documentElement;"
      " if (!target) return false;"
      " return target.dispatchEvent(new MouseEvent('" +
      std::string(type) +
      "', {"
      " bubbles: true, cancelable: true, composed: true, view: window,"
      " clientX: x, clientY: y, button: " +
      std::to_string(dom_button) + ", buttons: " + std::to_string(buttons) +
      " }));"
      "})(" +
      std::to_string(static_cast<int>(event->x)) + ", " +
      std::to_string(static_cast<int>(event->y)) + ");";
  const guint tag = (event->button << 1) | (release ? 1U : 0U);
  webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr, replayed,
                                      GUINT_TO_POINTER(tag));
}

// The back and forward buttons go to the page first; the view's history moves only when the
// page left them (see replayed).
gboolean history_button(WebKitWebView* view, const GdkEventButton* event) {
  if (!is_history_button(event)) return FALSE;
  if (event->type == GDK_BUTTON_PRESS || event->type == GDK_BUTTON_RELEASE) {
    forward_navigation_button(view, event);
  }
  return TRUE;  // the engine must not navigate the history itself
}

KeyModifiers modifiers_of(const GdkEventKey* event) {
  const auto state = static_cast<GdkModifierType>(event->state);
  return KeyModifiers{(state & GDK_SHIFT_MASK) != 0, (state & GDK_CONTROL_MASK) != 0,
                      (state & GDK_MOD1_MASK) != 0,
                      (state & (GDK_SUPER_MASK | GDK_HYPER_MASK | GDK_META_MASK)) != 0};
}

// How long after its press the page's word on a history key is taken: the page's side answers
// once the press's keydown has been dispatched, on the page's next turn.
constexpr std::chrono::seconds kHistoryKeyWindow{2};

}  // namespace

// The engine reports Alt+Left and Alt+Right as taken whether or not the page prevented them, so
// their word comes from the page's side: a listener registered before any of the page's own
// looks, once the keydown's dispatch is over, whether the page prevented it. It runs in a world
// of its own, which the page's scripts cannot reach, and it is believed only for a real, fresh
// press of the same key the toolkit showed the window just before.
const char* history_keys_script() {
  return "(function () {"
         " var handler = window.webkit && window.webkit.messageHandlers &&"
         "   window.webkit.messageHandlers.historyKey;"
         " if (!handler) return;"
         " window.addEventListener('keydown', function (event) {"
         "  if (!event.isTrusted || event.repeat || !event.altKey || event.ctrlKey ||"
         "      event.shiftKey || event.metaKey) return;"
         "  var word = event.key === 'ArrowLeft' ? 'back' :"
         "             event.key === 'ArrowRight' ? 'forward' : null;"
         "  if (word === null) return;"
         "  setTimeout(function () { if (!event.defaultPrevented) handler.postMessage(word); }, 0);"
         " }, true);"
         "})();";
}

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
  const UserAction action =
      presses_.key_pressed(event->hardware_keycode, event->keyval, event->time);
  note(action);
  if (action != UserAction::kNone) {
    const KeyCommand command = key_command(event->keyval, modifiers_of(event));
    if (is_history_command(command)) {
      history_press_ = HistoryPress{command, std::chrono::steady_clock::now()};
    }
  }
  return FALSE;
}

gboolean WebviewWindow::key_left_by_view(GdkEventKey* event) {
  const KeyCommand command = key_command(event->keyval, modifiers_of(event));
  if (command == KeyCommand::kNone || is_history_command(command)) return FALSE;
  run(command);
  return TRUE;
}

void WebviewWindow::history_key_left(WebKitJavascriptResult* result) {
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  std::optional<KeyCommand> word;
  if (value != nullptr && jsc_value_is_string(value)) {
    const GCharPtr text{jsc_value_to_string(value)};
    const std::string_view said = text ? text.get() : "";
    if (said == "back") word = KeyCommand::kBack;
    if (said == "forward") word = KeyCommand::kForward;
  }
  const auto press = std::exchange(history_press_, std::nullopt);
  if (!word || !press || press->command != *word ||
      std::chrono::steady_clock::now() - press->at > kHistoryKeyWindow) {
    return;
  }
  run(*word);
}

void WebviewWindow::run(KeyCommand command) {
  WebKitWebView* view = view_.get();
  switch (command) {
    case KeyCommand::kReload:
      if (options_.reload_handler && options_.reload_handler() == ReloadVerdict::kHandled) break;
      if (view != nullptr) webkit_web_view_reload(view);
      break;
    case KeyCommand::kToggleFullScreen: {
      GdkWindow* surface = gtk_widget_get_window(window_.get());
      const bool full =
          surface != nullptr && (gdk_window_get_state(surface) & GDK_WINDOW_STATE_FULLSCREEN) != 0;
      if (full) {
        gtk_window_unfullscreen(window());
      } else {
        gtk_window_fullscreen(window());
      }
      break;
    }
    case KeyCommand::kBack:
      if (view != nullptr && webkit_web_view_can_go_back(view)) webkit_web_view_go_back(view);
      break;
    case KeyCommand::kForward:
      if (view != nullptr && webkit_web_view_can_go_forward(view)) {
        webkit_web_view_go_forward(view);
      }
      break;
    case KeyCommand::kClose:
      // As the window manager's close button: the window goes, and with the last one the
      // application.
      gtk_window_close(window());
      break;
    case KeyCommand::kNone:
      break;
  }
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
  FilesDropped event{options_.label, {}};
  if (const GStrvPtr uris{gtk_selection_data_get_uris(data)}) {
    for (gchar** uri = uris.get(); *uri != nullptr; ++uri) event.uris.emplace_back(*uri);
  }
  gtk_drag_finish(context, TRUE, FALSE, time);
  App handle = app_;
  handle.core().emit(handle, std::move(event));
}

}  // namespace orvane::shell
