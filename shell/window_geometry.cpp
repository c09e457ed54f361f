#include "shell/window_geometry.h"

#include <algorithm>
#include <cmath>

namespace orvane::shell {
namespace {

int scaled(int logical, int scale) {
  return static_cast<int>(std::lround(static_cast<double>(logical) * scale));
}

}  // namespace

Geometry compute_geometry(const GeometryRequest& request, const std::optional<Monitor>& monitor) {
  Size logical = request.inner_size;
  if (request.min_size) {
    logical.width = std::max(logical.width, request.min_size->width);
    logical.height = std::max(logical.height, request.min_size->height);
  }
  if (!monitor) return Geometry{logical, std::nullopt};

  const int s = std::max(monitor->scale, 1);
  Size size{scaled(logical.width, s), scaled(logical.height, s)};
  const Rect area{scaled(monitor->work_area.x, s), scaled(monitor->work_area.y, s),
                  scaled(monitor->work_area.width, s), scaled(monitor->work_area.height, s)};

  if (request.overflow_margin) {
    const bool too_wide = size.width > area.width - request.overflow_margin->width;
    const bool too_high = size.height > area.height - request.overflow_margin->height;
    if (too_wide || too_high) {
      size = Size{std::min(size.width, area.width), std::min(size.height, area.height)};
    }
  }

  Geometry geometry{size, std::nullopt};
  if (request.center) {
    // Integer division truncates toward zero, also for a window wider than its work area.
    const int x = area.x + (area.width - size.width) / 2;
    const int y = area.y + (area.height - size.height) / 2;
    geometry.position = Point{x / s, y / s};
  }
  return geometry;
}

}  // namespace orvane::shell
