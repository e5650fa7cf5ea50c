/*
 * Date and time, number and text helpers, and a named mutex built on file locks. A TDateTime
 * counts days from 1899-12-30, with the time of day as its fraction. The encoders and decoders
 * convert through a day count based on 1970-01-01, and FormatDateTime builds its text from the
 * decoded fields.
 */
#include "platform/vcl/sysutils.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <type_traits>

namespace korvane::vcl {

namespace {

// Days from 1899-12-30 to 1970-01-01.
constexpr double kUnixEpochDays = 25569.0;
// 0001-01-01 and 9999-12-31 as days from 1899-12-30.
constexpr double kFirstDay = -693593.0;
constexpr double kLastDay = 2958465.0;

// Years are counted from March, so a leap day falls at the end of its year, and grouped in eras of
// 400 years, or 146097 days. For 1970-01-01 the year becomes 1969, era 4, yoe 369, doy 306 and doe
// 135080; 584388 + 135080 - 719468 gives day 0.
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = unsigned(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + (long long)doe - 719468;
}

// The inverse of DaysFromCivil. Day 0 gives doy 306 and mp 10 (March is 0), hence January 1, and
// the year goes from 1969 back up to 1970.
void CivilFromDays(long long z, int& y, unsigned& m, unsigned& d) {
  z += 719468;
  // Subtracting 146096 first makes the division round down for negative values, so doe stays
  // within 0 to 146096.
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = unsigned(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long yy = (long long)yoe + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = int(yy + (m <= 2));
}

std::string Pad(long long v, int width) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%0*lld", width, v);
  return buf;
}

}  // namespace

// The steady clock is not moved by changes of the system time. The cast keeps only the low bits,
// so compare ticks by their unsigned difference, which survives a wrap.
DWORD GetTickCount() {
  using namespace std::chrono;
  return DWORD(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

TDateTime Now() {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t t = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  int ms = int(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  return EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
         EncodeTime(local.tm_hour, local.tm_min, local.tm_sec, ms);
}

TDateTime Date() { return std::floor(Now()); }
// Now is read once, so that the value and its whole day come from the same moment.
TDateTime Time() { TDateTime n = Now(); return n - std::floor(n); }

// No range is checked. The 60.0 moves the sum into floating point; 18:00 gives 64800000 / 86400000
// = 0.75.
TDateTime EncodeTime(int hour, int min, int sec, int msec) {
  return (((hour * 60.0 + min) * 60.0 + sec) * 1000.0 + msec) / 86400000.0;
}

TDateTime EncodeDate(int year, int month, int day) {
  return double(DaysFromCivil(year, unsigned(month), unsigned(day))) + kUnixEpochDays;
}

// Taking the floor keeps the fraction positive before 1899-12-30 too: -0.25 is 18:00 on the day
// before. A NaN or infinite value decodes as midnight.
void DecodeTime(TDateTime t, Word& hour, Word& min, Word& sec, Word& msec) {
  double frac = std::isfinite(t) ? t - std::floor(t) : 0;
  long long ms = std::llround(frac * 86400000.0);
  // Rounding can reach a full day, which would read as hour 24. It is held at 23:59:59.999, since
  // DecodeDate rounds down and would not move to the next day.
  if (ms >= 86400000) ms = 86399999;
  hour = Word(ms / 3600000);
  min = Word(ms / 60000 % 60);
  sec = Word(ms / 1000 % 60);
  msec = Word(ms % 1000);
}

// The range test is negated so that NaN, which fails each comparison, also gives zeros. The upper
// bound is kLastDay + 1, exclusive, so times during the last day still count.
void DecodeDate(TDateTime t, Word& year, Word& month, Word& day) {
  // Only days of the calendar's years 1 to 9999 are converted; anything else (a damaged value)
  // gives the date 0, as no such day exists.
  if (!(t >= kFirstDay && t < kLastDay + 1)) {
    year = month = day = 0;
    return;
  }
  int y;
  unsigned m, d;
  CivilFromDays((long long)std::floor(t) - (long long)kUnixEpochDays, y, m, d);
  year = Word(y);
  month = Word(m);
  day = Word(d);
}

// Reads the format as runs of one letter in either case, the run length choosing the padding;
// quoted text is copied as is, and so are characters with no meaning here.
std::string FormatDateTime(const std::string& format, TDateTime t) {
  Word year, month, day, hour, min, sec, msec;
  DecodeDate(t, year, month, day);
  DecodeTime(t, hour, min, sec, msec);
  std::string out;
  auto lower = [](char c) { return char(c >= 'A' && c <= 'Z' ? c + 32 : c); };
  auto count = [&](std::size_t i, char c) {
    std::size_t n = 0;
    while (i + n < format.size() && lower(format[i + n]) == c) ++n;
    return n;
  };
  // Looked up before the loop because the hour usually stands ahead of the marker and must already
  // be in 12-hour form.
  bool ampm = format.find("am/pm") != std::string::npos || format.find("AM/PM") != std::string::npos;
  bool lastWasHour = false;
  for (std::size_t i = 0; i < format.size();) {
    char c = lower(format[i]);
    if (format[i] == '"' || format[i] == '\'') {
      char q = format[i];
      std::size_t end = format.find(q, i + 1);
      // An unclosed quote takes the rest of the format; i then passes the end and the loop stops.
      if (end == std::string::npos) end = format.size();
      out += format.substr(i + 1, end - i - 1);
      i = end + 1;
      continue;
    }
    // Tested before the letter runs, or the final 'm' would be taken for a month.
    if (format.compare(i, 5, "am/pm") == 0 || format.compare(i, 5, "AM/PM") == 0) {
      out += hour < 12 ? "am" : "pm";
      if (format[i] == 'A') out = out.substr(0, out.size() - 2) + (hour < 12 ? "AM" : "PM");
      i += 5;
      continue;
    }
    std::size_t n = count(i, c);
    switch (c) {
      case 'y': out += n <= 2 ? Pad(year % 100, 2) : Pad(year, 4); break;
      case 'm':
        // An 'm' run after an hour means minutes: in "hh:mm dd.mm" the first is minutes and the
        // second the month.
        if (lastWasHour) out += n >= 2 ? Pad(min, 2) : std::to_string(min);
        else out += n >= 2 ? Pad(month, 2) : std::to_string(month);
        break;
      case 'd': out += n >= 2 ? Pad(day, 2) : std::to_string(day); break;
      case 'h': {
        // Hours 0 and 12 both show as 12, and 13 as 1.
        int h = ampm ? (hour % 12 == 0 ? 12 : hour % 12) : hour;
        out += n >= 2 ? Pad(h, 2) : std::to_string(h);
        break;
      }
      case 'n': out += n >= 2 ? Pad(min, 2) : std::to_string(min); break;
      case 's': out += n >= 2 ? Pad(sec, 2) : std::to_string(sec); break;
      case 'z': out += n >= 3 ? Pad(msec, 3) : std::to_string(msec); break;
      default: out.append(n ? n : 1, format[i]); if (!n) n = 1; break;
    }
    // Only colons and spaces keep the hour in mind; another letter or separator makes a later 'm'
    // a month again.
    if (c == 'h') lastWasHour = true;
    else if (c != ':' && c != ' ' ) lastWasHour = false;
    i += n;
  }
  return out;
}

std::string TimeToStr(TDateTime t) { return FormatDateTime("hh:nn:ss", t); }
std::string DateToStr(TDateTime t) { return FormatDateTime("dd.mm.yyyy", t); }

void Sleep(DWORD milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::string IntToStr(long long value) { return std::to_string(value); }

std::string FloatToStr(double value) {
  // The shortest form of a double takes at most 24 characters, so the conversion cannot run out of
  // room. No terminator is written, hence the string is built from the end pointer.
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, value);  // shortest round-trip, always '.'
  return std::string(buf, res.ptr);
}

namespace {

// The whole text (blanks around it allowed, a leading '+' too) as a number, else def; always
// with '.' as the decimal separator.
template <class T>
T ParseNumberDef(const std::string& text, T def) {
  std::size_t b = text.find_first_not_of(" \t");
  std::size_t e = text.find_last_not_of(" \t\r\n");
  if (b == std::string::npos) return def;
  const char* first = text.data() + b;
  const char* last = text.data() + e + 1;
  // std::from_chars accepts no '+', so it is skipped here; "+-5" would otherwise pass as -5.
  if (*first == '+' && ++first != last && *first == '-') return def;  // one sign at most
  T value{};
  auto res = std::from_chars(first, last, value);
  // Trailing text as in "12abc" and values out of range for T both give def.
  if (res.ec != std::errc() || res.ptr != last) return def;
  if constexpr (std::is_floating_point_v<T>)
    if (!std::isfinite(value)) return def;  // "nan" and "inf" are no numbers here
  return value;
}

}  // namespace

int StrToIntDef(const std::string& text, int def) { return ParseNumberDef(text, def); }

double StrToFloatDef(const std::string& text, double def) { return ParseNumberDef(text, def); }

int CompareText(const std::string& a, const std::string& b) {
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    // The cast matters: std::tolower is undefined for negative char values other than EOF.
    int x = std::tolower((unsigned char)a[i]), y = std::tolower((unsigned char)b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  // With an equal common part the shorter text sorts first: "ab" before "abc".
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool SameText(const std::string& a, const std::string& b) {
  return a.size() == b.size() && CompareText(a, b) == 0;
}

// ---- Named mutex

struct HANDLE__ {
  int fd = -1;
};

// The lock on the file, not its existence, tells whether there is another holder. Each call opens
// the file anew, so a second call in the same process also finds the name taken. The caller owns
// the handle and ends its hold with CloseHandle.
HANDLE CreateMutex(const std::string& Name, bool& AlreadyExists) {
  AlreadyExists = false;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string dir = runtime && *runtime ? runtime : "/tmp";
  std::string file;
  // Slashes are replaced so that the name stays a single file name: "a/b" becomes "a_b".
  for (char c : Name) file += c == '/' || c == '\\' ? '_' : c;
  std::string path = dir + "/korvane-mutex-" + file;
  // O_CLOEXEC keeps a program started by exec from inheriting the descriptor and with it the lock.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  // The first holder can lock alone; then every holder keeps a shared lock, so a newcomer's
  // exclusive try fails while any holder is left.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) AlreadyExists = true;
  ::flock(fd, LOCK_SH);
  return new HANDLE__{fd};
}

// Closing the descriptor drops this holder's lock; the file itself stays. The handle must not be
// used afterwards.
bool CloseHandle(HANDLE Handle) {
  if (!Handle) return false;
  ::close(Handle->fd);
  delete Handle;
  return true;
}

}  // namespace korvane::vcl
