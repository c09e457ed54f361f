#include "page_bridge/permission_catalogue.h"

#include <sstream>
#include <string_view>
#include <utility>

namespace orvane::bridge {
namespace {

struct GroupCommands {
  std::string_view name;
  std::string_view commands;  // space-separated
};

// Every command a group offers gets an allow and a deny record; each group has a default set.
constexpr GroupCommands kGroups[] = {
    {"core", ""},
    {"core:app",
     "version name shell_version identifier app_show app_hide fetch_data_store_identifiers "
     "remove_data_store default_window_icon set_app_theme set_dock_visibility bundle_type"},
    {"core:event", "listen unlisten emit emit_to"},
    {"core:image", "new from_bytes from_path rgba size"},
    {"core:menu",
     "new append prepend insert remove remove_at items get popup create_default set_as_app_menu "
     "set_as_window_menu text set_text is_enabled set_enabled set_accelerator "
     "set_as_windows_menu_for_nsapp set_as_help_menu_for_nsapp is_checked set_checked set_icon"},
    {"core:path", "resolve_directory resolve normalize join dirname extname basename is_absolute"},
    {"core:resources", "close"},
    {"core:tray",
     "new get_by_id remove_by_id set_icon set_menu set_tooltip set_title set_visible "
     "set_temp_dir_path set_icon_as_template set_show_menu_on_left_click"},
    {"core:webview",
     "create_webview create_webview_window get_all_webviews webview_position webview_size print "
     "reparent set_webview_position set_webview_size set_webview_focus set_webview_zoom "
     "set_webview_background_color clear_all_browsing_data webview_close webview_hide "
     "webview_show set_webview_auto_resize"},
    {"core:window",
     "get_all_windows create center request_user_attention set_enabled set_resizable "
     "set_maximizable set_minimizable set_closable set_title maximize unmaximize minimize "
     "unminimize show hide close destroy set_decorations set_shadow set_effects "
     "set_always_on_top set_always_on_bottom set_content_protected set_size set_min_size "
     "set_max_size set_size_constraints set_position set_fullscreen set_simple_fullscreen "
     "set_focus set_focusable set_skip_taskbar set_cursor_grab set_cursor_visible "
     "set_cursor_icon set_cursor_position set_ignore_cursor_events start_dragging "
     "start_resize_dragging set_progress_bar set_badge_count set_overlay_icon set_badge_label "
     "set_icon set_visible_on_all_workspaces set_title_bar_style set_theme toggle_maximize "
     "internal_toggle_maximize scale_factor inner_position outer_position inner_size outer_size "
     "is_fullscreen is_minimized is_maximized is_focused is_decorated is_resizable "
     "is_maximizable is_minimizable is_closable is_visible is_enabled is_always_on_top "
     "is_always_on_bottom title current_monitor primary_monitor monitor_from_point "
     "available_monitors cursor_position theme set_background_color"},
    {"opener", "open_url open_path reveal_item_in_dir"},
    {"process", "exit restart"},
};

std::vector<std::string> split(std::string_view text) {
  std::vector<std::string> words;
  std::istringstream in{std::string(text)};
  for (std::string word; in >> word;) words.push_back(std::move(word));
  return words;
}

}  // namespace

PermissionCatalogue build_permission_catalogue() {
  PermissionCatalogue catalogue;
  catalogue.reserve(std::size(kGroups));
  for (const auto& group : kGroups) {
    PermissionGroup out{std::string(group.name), {}};
    const auto commands = split(group.commands);
    out.permissions.push_back(Permission{
        "default", "Default permissions of the " + out.name + " group: none are granted.", {}, {}});
    for (const auto& command : commands) {
      out.permissions.push_back(Permission{"allow-" + command,
                                           "Enables the " + command + " command without any scope.",
                                           {command},
                                           {}});
      out.permissions.push_back(Permission{"deny-" + command,
                                           "Denies the " + command + " command without any scope.",
                                           {},
                                           {command}});
    }
    if (group.name == "opener") {
      out.permissions.push_back(Permission{
          "allow-default-urls",
          "Allows opening mailto:, tel:, http: and https: addresses with the default handler.",
          {},
          {}});
    }
    catalogue.push_back(std::move(out));
  }
  return catalogue;
}

}  // namespace orvane::bridge
