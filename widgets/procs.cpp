/*
 * Provides free functions for byte strings, folder names and rectangles that keep no state of
 * their own. The text routines trim, split and encode: the XOR cipher may yield unprintable bytes,
 * and the 6-bit coding turns such bytes into printable characters and back. The folder routines
 * add or remove separators on top of the platform's settings paths. The rectangle routines move,
 * scale, test and rotate integer rectangles. Bad input to the decoder or the scaler raises an
 * exception, while an empty list gives 0.
 */
#include "widgets/procs.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/settings/paths.h"
#include "platform/vcl/sysutils.h"

namespace korvane::widgets {

using vcl::EConvertError;

bool SknIsBlank(const std::string& S) {
  // An empty string passes too, and the two backslash routines rely on that to avoid calling
  // back() on it.
  return std::all_of(S.begin(), S.end(), [](char c) { return c == ' '; });
}

std::string SknTrimmed(const std::string& S) {
  // The cast keeps bytes from 128 up as text; as a signed char they would be negative and be
  // trimmed.
  auto isSpace = [](char c) { return static_cast<unsigned char>(c) <= 32; };
  auto first = std::find_if_not(S.begin(), S.end(), isSpace);
  // For a string of nothing but spaces, first is the end and last the beginning, so the comparison
  // below gives an empty result.
  auto last = std::find_if_not(S.rbegin(), S.rend(), isSpace).base();
  return first < last ? std::string(first, last) : std::string();
}

std::string SknTextBefore(const std::string& S, char Ch) {
  std::size_t pos = S.find(Ch);
  return pos == std::string::npos ? S : S.substr(0, pos);
}

std::string SknTextAfter(const std::string& S, char Ch) {
  std::size_t pos = S.find(Ch);
  // Only the first Ch splits: "a=b=c" gives "b=c" here and "a" in SknTextBefore.
  return pos == std::string::npos ? S : S.substr(pos + 1, 255);
}

std::string SknAddBackslash(const std::string& S) {
  if (!SknIsBlank(S) && S.back() == '\\') return S;
  return S + '\\';
}

std::string SknRemoveBackslash(const std::string& S) {
  if (!SknIsBlank(S) && S.back() == '\\') return S.substr(0, S.size() - 1);
  return S;
}

namespace {

// The key advances with the cipher byte, so encoding feeds back its output and decoding its input.
std::string XorCipher(const std::string& S, Word Key, bool encode) {
  std::string out(S.size(), '\0');
  Word k = Key;
  for (std::size_t i = 0; i < S.size(); ++i) {
    unsigned char in = static_cast<unsigned char>(S[i]);
    // Only the key's high byte meets the text. With key 0x1234, "A" (0x41) becomes 0x41 ^ 0x12 =
    // 0x53.
    unsigned char o = static_cast<unsigned char>(in ^ (k >> 8));
    out[i] = static_cast<char>(o);
    unsigned cipher = encode ? o : in;
    // The cast keeps the low 16 bits. Continuing the example, (0x53 + 0x1234) * 63694 + 37992
    // leaves 0x450A, so the next byte is combined with 0x45. A wrong byte therefore also disturbs
    // what follows it.
    k = Word((cipher + k) * 63694u + 37992u);
  }
  return out;
}

}  // namespace

std::string SknXorEncode(const std::string& S, Word Key) { return XorCipher(S, Key, true); }
std::string SknXorDecode(const std::string& S, Word Key) { return XorCipher(S, Key, false); }

std::string SknEncode6Bit(const std::string& S) {
  // Padding fills up the last group of three: a size of 4 adds two spaces, 5 adds one and 6 none.
  // The length written in front lets the decoder drop them.
  std::string padded = S;
  // An empty text takes two spaces and its terminating zero byte as its one group.
  if (S.empty()) padded = std::string("  ") + '\0';
  else padded.append(std::size_t(2 - (int(S.size()) - 1) % 3), ' ');
  std::string out = std::to_string(S.size()) + ":";
  for (std::size_t i = 0; i + 2 < padded.size(); i += 3) {
    // Three bytes form 24 bits, cut into four 6-bit values that are each raised by 48. "Man" is
    // 0x4D616E, giving 19, 22, 5 and 46, so the result is "3:CF5^".
    unsigned v = unsigned(static_cast<unsigned char>(padded[i])) << 16 |
                 unsigned(static_cast<unsigned char>(padded[i + 1])) << 8 |
                 unsigned(static_cast<unsigned char>(padded[i + 2]));
    out += char(48 + (v >> 18));
    out += char(48 + ((v >> 12) & 63));
    out += char(48 + ((v >> 6) & 63));
    out += char(48 + (v & 63));
  }
  return out;
}

std::string SknDecode6Bit(const std::string& S) {
  // Only the first colon separates; the payload may hold more, since ":" lies within "0".."o".
  std::size_t colon = S.find(':');
  if (colon == std::string::npos) throw EConvertError("'" + S + "' is not a valid encoded text");
  // At most nine digits are accepted, which keeps the conversion below within 32 bits.
  std::string prefix = S.substr(0, colon);
  if (prefix.empty() || prefix.size() > 9 ||
      !std::all_of(prefix.begin(), prefix.end(), [](char c) { return c >= '0' && c <= '9'; }))
    throw EConvertError("'" + prefix + "' is not a valid integer value");
  std::size_t length = std::stoul(prefix);
  std::string payload = S.substr(colon + 1);
  // A short last group counts its missing characters as "0".
  std::size_t groups = (payload.size() + 3) / 4;
  // Five payload characters make two groups, or at most 6 bytes. Without this check, resize would
  // fill up the missing bytes with zeros.
  if (length > groups * 3) throw EConvertError("Encoded text is shorter than its length");
  std::string out;
  out.reserve(groups * 3);
  for (std::size_t g = 0; g < groups; ++g) {
    unsigned v = 0;
    for (std::size_t j = 0; j < 4; ++j) {
      std::size_t at = g * 4 + j;
      char c = at < payload.size() ? payload[at] : '0';
      if (c < '0' || c > 'o') throw EConvertError("Invalid character in encoded text");
      // The four characters land at shifts 18, 12, 6 and 0, the reverse of the encoder.
      v |= unsigned(c - 48) << (18 - 6 * j);
    }
    out += char(v >> 16);
    out += char((v >> 8) & 0xFF);
    out += char(v & 0xFF);
  }
  out.resize(length);
  return out;
}

std::string SknProgramDir() { return settings::ProgramDir() + "/"; }
std::string SknSystemDir() { return settings::UserConfigDir(); }
std::string SknWindowsDir() { return settings::UserConfigDir(); }

std::string SknPathForPrefix(TSknPathPrefix Prefix, bool WithBackslash) {
  std::string dir;
  switch (Prefix) {
    case ppWindows: dir = SknWindowsDir(); break;
    case ppSystem: dir = SknSystemDir(); break;
    case ppProgram: dir = SknProgramDir(); break;
    // Returns early, so that no separator is added to the empty name.
    case ppFixed: return "";
  }
  bool ends = !dir.empty() && dir.back() == '/';
  if (WithBackslash && !ends) dir += '/';
  // The size test keeps the root folder "/" from becoming an empty name.
  if (!WithBackslash && ends && dir.size() > 1) dir.pop_back();
  return dir;
}

void SknAdjustRect(TRect& R, int DLeft, int DTop, int DRight, int DBottom) {
  // The values are added to the edges, so (1, 1, -1, -1) shrinks the rectangle by one pixel on
  // each side.
  R.Left += DLeft;
  R.Top += DTop;
  R.Right += DRight;
  R.Bottom += DBottom;
}

TRect SknFitRect(const TRect& Source, const TRect& Dest) {
  if (Source.Width() == 0 || Source.Height() == 0)
    throw vcl::EZeroDivide("Floating point division by zero");
  // The smaller ratio wins, so both sides fit: 400 x 300 into 200 x 200 gives 0.5 and a result of
  // 200 x 150. Truncation below never rounds up past Dest.
  double scale =
      std::min(double(Dest.Width()) / Source.Width(), double(Dest.Height()) / Source.Height());
  int w = int(std::trunc(Source.Width() * scale)), h = int(std::trunc(Source.Height() * scale));
  return TRect(Dest.Left, Dest.Top, Dest.Left + w, Dest.Top + h);
}

void SknRectSize(const TRect& R, int& Width, int& Height) {
  Width = R.Width();
  Height = R.Height();
}

bool SknRectInside(const TRect& Inner, const TRect& Outer) {
  // Because right and bottom edges are excluded, a rectangle does not lie inside itself.
  return vcl::PtInRect(Outer, Inner.TopLeft()) && vcl::PtInRect(Outer, Inner.BottomRight());
}

void SknRotatedBounds(TRect& R, int Angle) {
  // Angle 0 leaves R as it is, including its position; other angles end at (0, 0).
  if (Angle == 0) return;
  int hw = (R.Right - R.Left) / 2, hh = (R.Bottom - R.Top) / 2;
  int cx = R.Left + hw, cy = R.Top + hh;
  long double a = Angle * std::numbers::pi_v<long double> / 180;
  long double s = std::sin(a), c = std::cos(a);
  // Nearest integer, halves to even (the default rounding mode).
  auto nearest = [](long double v) { return int(std::llrint(v)); };
  // The four corners are two opposite pairs around the centre, so two rotated offsets are enough.
  // A 40 x 20 rectangle at 90 degrees has half sizes 20 and 10, giving x offsets of 10 and y
  // offsets of 20: the result is 20 x 40.
  int f = nearest(c * hw - s * hh), g = nearest(c * hw + s * hh);
  int h = nearest(s * hw - c * hh), l = nearest(s * hw + c * hh);
  int xs[4] = {cx - f, cx - g, cx + g, cx + f};
  int ys[4] = {cy + h, cy + l, cy - l, cy - h};
  R = TRect(*std::min_element(xs, xs + 4), *std::min_element(ys, ys + 4),
            *std::max_element(xs, xs + 4), *std::max_element(ys, ys + 4));
  vcl::OffsetRect(R, -R.Left, -R.Top);
}

int SknMaxInt(const std::vector<int>& Values) {
  return Values.empty() ? 0 : *std::max_element(Values.begin(), Values.end());
}

int SknMinInt(const std::vector<int>& Values) {
  return Values.empty() ? 0 : *std::min_element(Values.begin(), Values.end());
}

long double SknMinFloat(const std::vector<long double>& Values) {
  return Values.empty() ? 0 : *std::min_element(Values.begin(), Values.end());
}

int SknIncValue(int& I) { return ++I; }

}  // namespace korvane::widgets
