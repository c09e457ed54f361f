#include "game_window/busy_answer.h"

#include <array>
#include <cstdint>

namespace orvane {
namespace {

using std::chrono::seconds;

// Longer values are no header a server means: nothing past this is read.
constexpr std::size_t kMaxValue = 64;
// delay-seconds past this many digits is "a very long time" in any case.
constexpr std::size_t kMaxDigits = 9;

constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Reads a header's value left to right, a part at a time.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  bool done() const { return at_ == text_.size(); }
  bool literal(std::string_view expected) {
    if (text_.substr(at_, expected.size()) != expected) return false;
    at_ += expected.size();
    return true;
  }
  std::optional<std::int64_t> digits(std::size_t min, std::size_t max) {
    std::int64_t value = 0;
    std::size_t count = 0;
    while (at_ < text_.size() && count < max && text_[at_] >= '0' && text_[at_] <= '9') {
      value = value * 10 + (text_[at_] - '0');
      ++at_;
      ++count;
    }
    if (count < min) return std::nullopt;
    return value;
  }
  std::optional<unsigned> month() {
    for (std::size_t i = 0; i < kMonths.size(); ++i) {
      if (literal(kMonths[i])) return static_cast<unsigned>(i + 1);
    }
    return std::nullopt;
  }
  // A day name: one of the seven, short ("Sun") or long ("Sunday"); its value is not checked
  // against the date, as HTTP recipients need not.
  bool day_name(bool long_form) {
    static constexpr std::array<std::string_view, 7> kShort = {"Mon", "Tue", "Wed", "Thu",
                                                               "Fri", "Sat", "Sun"};
    static constexpr std::array<std::string_view, 7> kLong = {
        "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    for (const auto& name : long_form ? kLong : kShort) {
      if (literal(name)) return true;
    }
    return false;
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

struct Moment {
  std::int64_t year;
  unsigned month;
  std::int64_t day, hour, minute, second;
};

std::optional<std::chrono::sys_seconds> to_time(const Moment& m) {
  if (m.hour > 23 || m.minute > 59 || m.second > 60 || m.year < 1900 || m.year > 9999) {
    return std::nullopt;
  }
  const std::chrono::year_month_day date{std::chrono::year(static_cast<int>(m.year)),
                                         std::chrono::month(m.month),
                                         std::chrono::day(static_cast<unsigned>(m.day))};
  if (!date.ok()) return std::nullopt;
  return std::chrono::sys_days(date) + std::chrono::hours(m.hour) + std::chrono::minutes(m.minute) +
         seconds(m.second);
}

// "08:49:37"
bool clock_time(Reader& in, Moment& m) {
  auto hour = in.digits(2, 2);
  if (!hour || !in.literal(":")) return false;
  auto minute = in.digits(2, 2);
  if (!minute || !in.literal(":")) return false;
  auto second = in.digits(2, 2);
  if (!second) return false;
  m.hour = *hour;
  m.minute = *minute;
  m.second = *second;
  return true;
}

// "Sun, 06 Nov 1994 08:49:37 GMT"
std::optional<std::chrono::sys_seconds> imf_fixdate(std::string_view text) {
  Reader in(text);
  Moment m{};
  if (!in.day_name(false) || !in.literal(", ")) return std::nullopt;
  auto day = in.digits(2, 2);
  if (!day || !in.literal(" ")) return std::nullopt;
  auto month = in.month();
  if (!month || !in.literal(" ")) return std::nullopt;
  auto year = in.digits(4, 4);
  if (!year || !in.literal(" ") || !clock_time(in, m) || !in.literal(" GMT") || !in.done()) {
    return std::nullopt;
  }
  m.day = *day;
  m.month = *month;
  m.year = *year;
  return to_time(m);
}

// "Sunday, 06-Nov-94 08:49:37 GMT": a two-digit year more than 50 years ahead is in the past
// century.
std::optional<std::chrono::sys_seconds> rfc850_date(std::string_view text,
                                                    std::chrono::sys_seconds now) {
  Reader in(text);
  Moment m{};
  if (!in.day_name(true) || !in.literal(", ")) return std::nullopt;
  auto day = in.digits(2, 2);
  if (!day || !in.literal("-")) return std::nullopt;
  auto month = in.month();
  if (!month || !in.literal("-")) return std::nullopt;
  auto year = in.digits(2, 2);
  if (!year || !in.literal(" ") || !clock_time(in, m) || !in.literal(" GMT") || !in.done()) {
    return std::nullopt;
  }
  const int this_year = static_cast<int>(
      std::chrono::year_month_day(std::chrono::floor<std::chrono::days>(now)).year());
  std::int64_t full = this_year - this_year % 100 + *year;
  if (full > this_year + 50) full -= 100;
  m.day = *day;
  m.month = *month;
  m.year = full;
  return to_time(m);
}

// "Sun Nov  6 08:49:37 1994"
std::optional<std::chrono::sys_seconds> asctime_date(std::string_view text) {
  Reader in(text);
  Moment m{};
  if (!in.day_name(false) || !in.literal(" ")) return std::nullopt;
  auto month = in.month();
  if (!month || !in.literal(" ")) return std::nullopt;
  (void)in.literal(" ");  // a one-digit day is led by a space
  auto day = in.digits(1, 2);
  if (!day || !in.literal(" ") || !clock_time(in, m) || !in.literal(" ")) return std::nullopt;
  auto year = in.digits(4, 4);
  if (!year || !in.done()) return std::nullopt;
  m.day = *day;
  m.month = *month;
  m.year = *year;
  return to_time(m);
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

bool is_busy_status(unsigned status) { return status == 502 || status == 503 || status == 504; }

std::optional<std::chrono::seconds> retry_after_delay(std::string_view value,
                                                      std::chrono::system_clock::time_point now) {
  if (value.size() > kMaxValue) return std::nullopt;
  value = trimmed(value);
  if (value.empty()) return std::nullopt;
  if (value.find_first_not_of("0123456789") == std::string_view::npos) {
    // More digits than that is a longer wait than any bound, which is what it says.
    if (value.size() > kMaxDigits) return seconds::max();
    return seconds(*Reader(value).digits(1, kMaxDigits));
  }
  const auto at = std::chrono::floor<seconds>(now);
  auto date = imf_fixdate(value);
  if (!date) date = rfc850_date(value, at);
  if (!date) date = asctime_date(value);
  if (!date) return std::nullopt;
  return *date > at ? *date - at : seconds(0);
}

}  // namespace orvane
