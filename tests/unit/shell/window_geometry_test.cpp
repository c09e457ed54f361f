// Window placement: the requested size clamped, scaled, kept inside the work area and centred.

#include "shell/window_geometry.h"

#include <gtest/gtest.h>

#include <optional>

namespace orvane::shell {
namespace {

struct Case {
  const char* name;
  std::optional<Monitor> monitor;
  GeometryRequest request;
  Size expected_size;
  std::optional<Point> expected_position;
};

GeometryRequest main_window() {
  return GeometryRequest{Size{1360, 860}, Size{360, 640}, true, Size{0, 0}};
}

GeometryRequest with(Size inner, std::optional<Size> margin = Size{0, 0}) {
  GeometryRequest request = main_window();
  request.inner_size = inner;
  request.overflow_margin = margin;
  return request;
}

const Case kCases[] = {
    // The main window's three worked examples.
    {"SmallScreenClampsToWorkArea",
     Monitor{1, {0, 0, 1280, 720}},
     main_window(),
     {1280, 720},
     Point{0, 0}},
    {"ScaleTwoFitsInPhysicalPixels",
     Monitor{2, {0, 0, 1920, 1080}},
     main_window(),
     {2720, 1720},
     Point{280, 110}},
    {"WorkAreaBelowATopPanel",
     Monitor{1, {0, 40, 1920, 1040}},
     main_window(),
     {1360, 860},
     Point{280, 130}},
    // Only the dimension that overflows shrinks... and the other keeps its value.
    {"OnlyHeightOverflows",
     Monitor{1, {0, 0, 1920, 800}},
     main_window(),
     {1360, 800},
     Point{280, 0}},
    {"OnlyWidthOverflows",
     Monitor{1, {0, 0, 1000, 1200}},
     main_window(),
     {1000, 860},
     Point{0, 170}},
    // A size that exactly fits is not an overflow.
    {"ExactFit", Monitor{1, {0, 0, 1360, 860}}, main_window(), {1360, 860}, Point{0, 0}},
    // The margin decides whether the window overflows, not how far it shrinks.
    {"MarginTriggersClampToWholeArea",
     Monitor{1, {0, 0, 1400, 900}},
     with({1360, 860}, Size{50, 0}),
     {1360, 860},
     Point{20, 20}},
    {"NoOverflowPreventionKeepsSize",
     Monitor{1, {0, 0, 1280, 720}},
     with({1360, 860}, std::nullopt),
     {1360, 860},
     Point{-40, -70}},
    // Requested sizes below the minimum grow to it first.
    {"BelowMinimumGrows",
     Monitor{1, {0, 0, 1920, 1080}},
     with({100, 100}),
     {360, 640},
     Point{780, 220}},
    // A work area away from the origin on a second monitor's coordinates.
    {"OffsetWorkArea",
     Monitor{1, {1920, 0, 1920, 1080}},
     main_window(),
     {1360, 860},
     Point{2200, 110}},
    // Odd differences truncate toward zero, and the position is divided back by the scale.
    {"OddDifferenceTruncates",
     Monitor{1, {0, 0, 1361, 861}},
     main_window(),
     {1360, 860},
     Point{0, 0}},
    {"ScaleThreeDividesBack",
     Monitor{3, {0, 0, 1280, 800}},
     main_window(),
     {3840, 2400},
     Point{0, 0}},
    // Without a primary monitor nothing is clamped or centred.
    {"NoMonitor", std::nullopt, main_window(), {1360, 860}, std::nullopt},
};

class WindowGeometry : public ::testing::TestWithParam<Case> {};

TEST_P(WindowGeometry, SizeAndPosition) {
  const Case& c = GetParam();
  const Geometry geometry = compute_geometry(c.request, c.monitor);
  EXPECT_EQ(geometry.physical_size, c.expected_size);
  EXPECT_EQ(geometry.position, c.expected_position);
}

INSTANTIATE_TEST_SUITE_P(Table, WindowGeometry, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

TEST(WindowGeometryUncentred, KeepsNoPosition) {
  GeometryRequest request = main_window();
  request.center = false;
  EXPECT_EQ(compute_geometry(request, Monitor{1, {0, 0, 1920, 1080}}).position, std::nullopt);
}

}  // namespace
}  // namespace orvane::shell
