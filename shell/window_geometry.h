#pragma once

// Where a new window goes and how large it is: the requested inner size clamped to its minimum,
// scaled to physical pixels, shrunk to the monitor's work area when overflow prevention is on,
// and centred. Pure arithmetic, so it is tested without a display.

#include <optional>

namespace orvane::shell {

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

struct Monitor {
  int scale = 1;   // integer scale factor
  Rect work_area;  // logical pixels, as the toolkit reports it
};

struct GeometryRequest {
  Size inner_size;               // logical pixels
  std::optional<Size> min_size;  // logical pixels
  bool center = false;
  std::optional<Size> overflow_margin;  // physical pixels; absent: no overflow prevention
};

struct Geometry {
  Size physical_size;             // inner size in physical pixels
  std::optional<Point> position;  // logical pixels; absent when not centred
};

// `monitor` is the primary monitor; without one the window keeps its requested size and the
// toolkit places it.
Geometry compute_geometry(const GeometryRequest& request, const std::optional<Monitor>& monitor);

}  // namespace orvane::shell
