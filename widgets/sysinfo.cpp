/*
 * Answers questions about the machine from several sources: constants for the system version,
 * /proc for memory, the C library and environment for names, time zone and locale, and the
 * processor's own identification instruction. The free functions do the work, and TSknSysInfo maps
 * its property numbers onto them. SknInitOSFlags has to run first, since the flags start out false
 * and steer the registry key and several answers. Memory and locale are read afresh on each call,
 * while processor data is kept until the next Refresh. The lists handed out belong to the
 * component.
 */
#include "widgets/sysinfo.h"

#include <langinfo.h>
#include <locale.h>
#include <pwd.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <thread>
#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

#include "platform/settings/registry.h"
#include "platform/vcl/forms.h"
#include "widgets/procs.h"

// POSIX leaves it to the program to declare this; SknGetEnvironment walks it.
extern char** environ;

namespace korvane::widgets {

namespace {

// The version this system reports: the NT family, 6.1, build 0.
constexpr int kPlatformId = 2, kMajor = 6, kMinor = 1, kBuild = 0;
const char* const kUnknown = "(Unbekannt)";

}  // namespace

bool SknIsWinNT = false, SknIsWin98 = false, SknIsWin2000 = false, SknIsWinXP = false,
     SknIsVista = false, SknPlusAvailable = false, SknCompositionEnabled = false;
// Read at each call rather than copied, so a change shows in the next answer.
TSknDesktopSettings SknDesktopSettings;

void SknInitOSFlags() {
  SknPlusAvailable = true;
  SknIsWinNT = kPlatformId == 2;
  SknIsWin2000 = kMajor == 5 && kMinor == 0;
  SknIsWinXP = kMajor == 5 && kMinor != 0;
  // Means version 6 or later, so 6.1 counts, while the two tests above need major version 5.
  SknIsVista = kMajor >= 6;
  // No desktop-composition library on this system.
  SknCompositionEnabled = false;
}

std::uint8_t SknColorDepth() { return std::uint8_t(vcl::Screen->ColorDepth()); }

// Whole minutes, with the rest cut off: 600 seconds give 10 and 90 give 1.
int SknScreenSaverDelay() { return SknDesktopSettings.ScreenSaveTimeout / 60; }
bool SknNumLockOn() { return SknDesktopSettings.NumLock; }
bool SknCapsLockOn() { return SknDesktopSettings.CapsLock; }
bool SknScrollLockOn() { return SknDesktopSettings.ScrollLock; }

int SknVersionInfoEx(int Field) {
  switch (Field) {
    case 0: return kMajor;
    case 1: return kMinor;
    case 2: return kPlatformId;
    case 3: return kBuild;
    case 7: return 1;  // a workstation
    default: return 0;  // no service pack, no suite
  }
}

vcl::Word SknMajorVersion() { return vcl::Word(kMajor); }
vcl::Word SknMinorVersion() { return vcl::Word(kMinor); }
vcl::Word SknBuildNumber() { return vcl::Word(kBuild); }

namespace {

// A "Name:   1234 kB" line of a /proc file, in bytes; 0 when missing.
std::uint64_t ProcKilobytes(const char* file, const std::string& name) {
  // A file that cannot be opened fails the first getline and so ends in the 0 below.
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    // The colon is part of the comparison, so a longer name with the same beginning does not
    // match.
    if (line.compare(0, name.size() + 1, name + ":") != 0) continue;
    std::istringstream fields(line.substr(name.size() + 1));
    std::uint64_t kb = 0;
    // If no number follows, kb ends up 0. A value of 16384 returns 16777216 bytes.
    fields >> kb;
    return kb * 1024;
  }
  return 0;
}

}  // namespace

void SknMemoryStatus(TSknMemoryStatus& Status) {
  // Starts from zeros, so AvailExtendedVirtual, which is not set below, reads 0.
  Status = TSknMemoryStatus();
  Status.TotalPhys = ProcKilobytes("/proc/meminfo", "MemTotal");
  Status.AvailPhys = ProcKilobytes("/proc/meminfo", "MemAvailable");
  std::uint64_t swapTotal = ProcKilobytes("/proc/meminfo", "SwapTotal");
  std::uint64_t swapFree = ProcKilobytes("/proc/meminfo", "SwapFree");
  // The page file figures count memory plus swap: 8 GB of memory and 2 GB of swap give 10 GB.
  Status.TotalPageFile = Status.TotalPhys + swapTotal;
  Status.AvailPageFile = Status.AvailPhys + swapFree;
  // The user part of the address space and what this process has not mapped of it.
  Status.TotalVirtual = sizeof(void*) == 8 ? (std::uint64_t(1) << 47) : (std::uint64_t(3) << 30);
  std::uint64_t used = ProcKilobytes("/proc/self/status", "VmSize");
  // The amounts are unsigned, so without this test a larger VmSize would wrap to a huge number.
  Status.AvailVirtual = used < Status.TotalVirtual ? Status.TotalVirtual - used : 0;
  // Guards the division when /proc gave no total. With a quarter of the memory available the load
  // is 100 - 25 = 75.
  if (Status.TotalPhys > 0)
    Status.MemoryLoad = std::uint32_t(100 - Status.AvailPhys * 100 / Status.TotalPhys);
}

namespace {
// Takes a new snapshot for each caller, so two of the functions below may describe different
// moments. Use SknMemoryStatus when the figures have to agree.
TSknMemoryStatus Memory() {
  TSknMemoryStatus s;
  SknMemoryStatus(s);
  return s;
}
}  // namespace

std::uint8_t SknMemoryLoad() { return std::uint8_t(Memory().MemoryLoad); }
std::int64_t SknTotalPhys() { return std::int64_t(Memory().TotalPhys); }
std::int64_t SknAvailPhys() { return std::int64_t(Memory().AvailPhys); }
std::int64_t SknTotalPageFile() { return std::int64_t(Memory().TotalPageFile); }
std::int64_t SknAvailPageFile() { return std::int64_t(Memory().AvailPageFile); }
std::int64_t SknTotalVirtual() { return std::int64_t(Memory().TotalVirtual); }
std::int64_t SknAvailVirtual() { return std::int64_t(Memory().AvailVirtual); }
std::int64_t SknAvailExtendedVirtual() { return std::int64_t(Memory().AvailExtendedVirtual); }

std::string SknPlatformName() {
  switch (kPlatformId) {
    case 0: return "Win32s";
    case 1: return "Windows 95";
    case 2: return "Windows NT";
    default: return kUnknown;
  }
}

std::uint8_t SknProcessorCount() {
  unsigned n = std::thread::hardware_concurrency();
  // The library may answer 0 for unknown, which becomes 1. The cap keeps 256 from wrapping to 0 in
  // a byte.
  return std::uint8_t(n == 0 ? 1 : n > 255 ? 255 : n);
}

std::string SknProcessorTypeName() {
  // The processor type number the system reports: 8664 for x86-64, 586 for 32-bit x86.
#if defined(__x86_64__)
  int type = 8664;
#elif defined(__i386__)
  int type = 586;
#else
  int type = 0;
#endif
  // 8664 has no name here, so x86-64 comes out as the text "8664"; 586 gives "Intel Pentium" and
  // other processors give "0".
  switch (type) {
    case 386: return "Intel 386";
    case 486: return "Intel 486";
    case 586: return "Intel Pentium";
    case 2000: case 3000: case 4000: return "Mips R" + std::to_string(type);
    case 21064: return "Alpha 21064";
    default: return std::to_string(type);
  }
}

int SknFreeResources(int) { return 100; }

std::string SknTempPath() {
  const char* dir = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset, which also keeps path non-empty for the back() call below.
  std::string path = dir && *dir ? dir : "/tmp";
  if (path.back() != '/') path += '/';
  return path;
}

void SknGetEnvironment(TStrings* List) {
  if (!List) return;
  List->Clear();
  // Entries are added as they stand in the environment, in the form NAME=value.
  for (char** e = environ; e && *e; ++e) List->Add(*e);
}

namespace {
std::string RegisteredValue(const char* name) {
  settings::TRegistry reg;
  reg.SetRootKey(settings::HKEY_LOCAL_MACHINE);
  // The choice depends on SknIsWinNT, so before SknInitOSFlags the second key would be opened.
  const char* key = SknIsWinNT ? "\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion"
                               : "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
  // The fallback covers a key that cannot be opened; for a missing value the answer is whatever
  // ReadString returns.
  if (!reg.OpenKeyReadOnly(key)) return kUnknown;
  return reg.ReadString(name);
}
}  // namespace

std::string SknRegisteredCompany() { return RegisteredValue("RegisteredOrganization"); }
std::string SknRegisteredOwner() { return RegisteredValue("RegisteredOwner"); }

std::string SknVersionString() {
  return std::to_string(SknMajorVersion()) + "." + std::to_string(SknMinorVersion());
}

std::string SknComputerName() {
  char name[256] = {};
  // One byte is held back so the zeroed last one ends the text, since a cut-off name need not be
  // terminated.
  if (gethostname(name, sizeof name - 1) != 0) return kUnknown;
  // Room for 15 characters and the terminator; a longer name does not fit.
  std::string s = name;
  return s.empty() || s.size() > 15 ? kUnknown : s;
}

std::string SknUserName() {
  std::string name;
  // The account database is asked first, by effective user id; USER counts when there is no entry.
  if (const passwd* pw = getpwuid(geteuid())) name = pw->pw_name;
  else if (const char* user = std::getenv("USER")) name = user;
  // A name over 62 characters is replaced as a whole, not shortened.
  return name.empty() || name.size() > 62 ? kUnknown : name;
}

namespace {

// code is compared with the first two letters of the locale name, and primary with the low ten
// bits of a language id.
struct Language {
  const char* code;
  vcl::Word primary;
  const char* name;
};
// Primary language numbers with their first sublanguage (the main country).
constexpr Language kLanguages[] = {
    {"en", 0x09, "English (United States)"}, {"de", 0x07, "German (Germany)"},
    {"fr", 0x0C, "French (France)"},         {"es", 0x0A, "Spanish (Spain)"},
    {"it", 0x10, "Italian (Italy)"},         {"nl", 0x13, "Dutch (Netherlands)"},
    {"pt", 0x16, "Portuguese (Brazil)"},     {"pl", 0x15, "Polish (Poland)"},
    {"ru", 0x19, "Russian (Russia)"},        {"sv", 0x1D, "Swedish (Sweden)"}};

std::string UserLocaleName() {
  // The C library's own order of precedence for messages; a variable that is set but empty is
  // passed over.
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if (const char* v = std::getenv(var); v && *v) return v;
  return "C";
}

}  // namespace

vcl::Word SknDefaultLangID() {
  // "de_DE.UTF-8" is cut to "de" and gives 0x0400 | 0x07 = 0x0407. The country is ignored, so
  // "de_AT" gives the same, and a language not in the table ends as English, 0x0409.
  std::string code = UserLocaleName().substr(0, 2);
  for (const Language& l : kLanguages)
    if (code == l.code) return vcl::Word((1 << 10) | l.primary);
  return vcl::Word((1 << 10) | 0x09);  // the C locale speaks English
}

std::string SknLanguageName(vcl::Word LangID) {
  for (const Language& l : kLanguages)
    if ((LangID & 0x3FF) == l.primary) return l.name;
  return kUnknown;
}

std::string SknTimeZoneName() {
  // Loads the zone from the environment; tzname[0] is then the name of standard time, not of
  // daylight saving time.
  tzset();
  return tzname[0] ? tzname[0] : kUnknown;
}

int SknTimeZoneBias() {
  tzset();
  // timezone counts seconds west of UTC for standard time, so a zone one hour east holds -3600 and
  // gives -60.
  return int(timezone / 60);
}

bool SknDisableNCRendering(HWND) { return false; }
bool SknEnableNCRendering(HWND) { return false; }
bool SknNCRenderingEnabled(HWND) { return false; }

namespace {

// A strftime format as a date/time picture ("%d.%m.%Y" -> "dd.MM.yyyy").
std::string Picture(const std::string& fmt) {
  std::string out;
  for (std::size_t i = 0; i < fmt.size(); ++i) {
    // A lone percent sign at the end has no conversion letter and is copied as text.
    if (fmt[i] != '%' || i + 1 == fmt.size()) { out += fmt[i]; continue; }
    switch (fmt[++i]) {
      case 'd': out += "dd"; break;
      case 'e': out += "d"; break;
      case 'm': out += "MM"; break;
      case 'y': out += "yy"; break;
      case 'Y': out += "yyyy"; break;
      case 'b': out += "MMM"; break;
      case 'B': out += "MMMM"; break;
      case 'a': out += "ddd"; break;
      case 'A': out += "dddd"; break;
      case 'H': out += "HH"; break;
      case 'I': out += "hh"; break;
      case 'M': out += "mm"; break;
      case 'S': out += "ss"; break;
      case 'p': out += "tt"; break;
      case 'T': out += "HH:mm:ss"; break;
      case 'R': out += "HH:mm"; break;
      case 'D': out += "MM/dd/yy"; break;
      case '%': out += '%'; break;
      // An unknown conversion is dropped, but the text around it stays.
      default: break;
    }
  }
  return out;
}

// The first character between two conversions of a format ("%m/%d/%y" -> "/").
std::string Separator(const std::string& fmt) {
  // Takes each conversion as a percent sign and one letter, and looks at the character after it.
  // "%d.%m.%Y" gives "."; "%T" has nothing behind it and gives an empty string.
  for (std::size_t i = 0; i + 1 < fmt.size(); ++i)
    if (fmt[i] == '%' && i + 2 < fmt.size() && fmt[i + 2] != '%') return fmt.substr(i + 2, 1);
  return "";
}

std::string Grouping(const char* g) {
  std::string out;
  if (!g) return out;
  // Each byte is a group size and CHAR_MAX means no further grouping. Sizes 3, 3 ended by zero
  // give "3;3;0", while 3 followed by CHAR_MAX gives "3".
  for (; *g && *g != CHAR_MAX; ++g) out += (out.empty() ? "" : ";") + std::to_string(int(*g));
  if (!out.empty() && *g == 0) out += ";0";  // the last group repeats
  return out;
}

// CHAR_MAX is the C library's mark for a value the locale does not specify.
std::string Digit(char c) { return c == CHAR_MAX ? "" : std::to_string(int(c)); }

}  // namespace

std::string SknLocaleString(int Item) {
  // The empty name selects the locale set in the environment; if that one cannot be loaded, the C
  // locale stands in.
  locale_t loc = newlocale(LC_ALL_MASK, "", nullptr);
  if (!loc) loc = newlocale(LC_ALL_MASK, "C", nullptr);
  // Switches the calling thread alone, so the rest of the program keeps its locale while
  // localeconv and nl_langinfo read this one.
  locale_t old = uselocale(loc);
  const lconv* lc = localeconv();
  std::string v;
  switch (Item) {
    case 0x0E: v = lc->decimal_point; break;
    case 0x0F: v = lc->thousands_sep; break;
    case 0x10: v = Grouping(lc->grouping); break;
    case 0x14: v = lc->currency_symbol; break;
    case 0x16: v = lc->mon_decimal_point; break;
    case 0x17: v = lc->mon_thousands_sep; break;
    case 0x18: v = Grouping(lc->mon_grouping); break;
    case 0x19: v = Digit(lc->frac_digits); break;
    case 0x1B:
      // Adds 1 when the symbol follows the amount and 2 when a space separates them: symbol first
      // without a space is 0, symbol last with a space is 3.
      if (lc->p_cs_precedes != CHAR_MAX && lc->p_sep_by_space != CHAR_MAX)
        v = std::to_string((lc->p_cs_precedes ? 0 : 1) + (lc->p_sep_by_space ? 2 : 0));
      break;
    case 0x1D: v = Separator(nl_langinfo(D_FMT)); break;
    case 0x1E: v = Separator(nl_langinfo(T_FMT)); break;
    case 0x1F: v = Picture(nl_langinfo(D_FMT)); break;
    case 0x1003: v = Picture(nl_langinfo(T_FMT)); break;
    case 0x23: {
      std::string t = nl_langinfo(T_FMT);
      // Gives "1" for a 24-hour clock and "0" otherwise: "%H:%M:%S" gives "1", "%I:%M:%S %p" gives
      // "0".
      if (!t.empty()) v = t.find("%H") != std::string::npos || t.find("%T") != std::string::npos ||
                                  t.find("%R") != std::string::npos ? "1" : "0";
      break;
    }
    case 0x28: v = nl_langinfo(AM_STR); break;
    case 0x29: v = nl_langinfo(PM_STR); break;
    case 0x50: v = lc->positive_sign; break;
    case 0x51: v = lc->negative_sign; break;
    default: break;  // not offered by the C library
  }
  // The old locale goes back before the new one is freed, because a locale in use must not be
  // freed. v holds its own copy of the text by then.
  uselocale(old);
  freelocale(loc);
  // A value that is empty in the locale, such as the C locale's thousands separator, gets the same
  // fallback as an unknown item.
  return v.empty() ? "Hallo" : v;
}

// ---- Processor identification

bool SknMachineCpuid(std::uint32_t Function, std::uint32_t Regs[4]) {
#if defined(__i386__) || defined(__x86_64__)
  // The top bit separates basic from extended functions, and each range has its own highest
  // number. Functions beyond it are refused, as their registers would not hold the data asked for.
  unsigned highest = __get_cpuid_max(Function & 0x80000000u, nullptr);
  if (highest == 0 || Function > highest) return false;
  __cpuid(Function, Regs[0], Regs[1], Regs[2], Regs[3]);
  return true;
#else
  (void)Function;
  (void)Regs;
  return false;
#endif
}

void TSknCPUInfoObject::Refresh(const TSknCpuidQuery& Query) {
  // Cleared first, so a failed query leaves no data from an earlier one.
  info_ = TSknCPUInfo();
  std::uint32_t r[4] = {};
  exists_ = Query(0, r);
  if (!exists_) return;
  char vendor[13] = {};
  // The vendor text lies in EBX, EDX, ECX, in that order, hence r[1], r[3], r[2]. The thirteenth
  // byte stays zero and ends it.
  std::memcpy(vendor, &r[1], 4);
  std::memcpy(vendor + 4, &r[3], 4);
  std::memcpy(vendor + 8, &r[2], 4);
  info_.Vendor = vendor;
  std::uint32_t f[4] = {};
  if (Query(1, f)) {
    // These are the base fields of the signature, four bits each: 0x000306A9 gives stepping 9,
    // model 10 and family 6.
    info_.Stepping = std::int32_t(f[0] & 0xF);
    info_.Model = std::int32_t((f[0] >> 4) & 0xF);
    info_.Family = std::int32_t((f[0] >> 8) & 0xF);
    // The position is the feature number and the value its bit in EDX, so index 12, read by MMX(),
    // comes from bit 23. The order has to match the accessors in the header.
    const int bits[13] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 12, 13, 15, 23};
    for (int i = 0; i < 13; ++i) info_.Features[std::size_t(i)] = (f[3] >> bits[i]) & 1;
  }
  // For other vendors, features 13 to 15 stay 0 and Name stays empty.
  if (info_.Vendor != "AuthenticAMD") return;
  std::uint32_t ext[4] = {};
  if (!Query(0x80000000u, ext) || (ext[0] & 0xFF) == 0) return;
  const std::uint32_t highest = ext[0];
  std::uint32_t e[4] = {};
  if (Query(0x80000001u, e)) {
    info_.Features[13] = (e[3] >> 11) & 1;
    info_.Features[14] = (e[3] >> 16) & 1;
    info_.Features[15] = (e[3] >> 31) & 1;
  }
  // The brand text comes in three pieces of 16 bytes, and the 49th byte ends it. If a piece fails,
  // Name stays empty.
  if (highest >= 0x80000004u) {
    char brand[49] = {};
    for (std::uint32_t i = 0; i < 3; ++i) {
      std::uint32_t b[4] = {};
      if (!Query(0x80000002u + i, b)) return;
      std::memcpy(brand + 16 * i, b, 16);
    }
    info_.Name = brand;  // up to the first zero byte
  }
}

bool TSknCPUInfoObject::GetFeature(int Index) const {
  // Number 16 is no array entry but tells whether the last Refresh got an answer.
  if (Index == 16) return exists_;
  if (Index < 0 || Index > 15) return false;
  return info_.Features[std::size_t(Index)] != 0;
}

// ---- TSknSysInfo

TSknSysInfo::TSknSysInfo(TComponent* AOwner)
    : TSknCustomComponent(AOwner),
      processorInfo_(std::make_unique<TSknCPUInfoObject>()),
      environment_(std::make_unique<TStringList>()),
      fonts_(std::make_unique<TStringList>()),
      printers_(std::make_unique<TStringList>()) {}

TSknSysInfo::~TSknSysInfo() = default;

std::string TSknSysInfo::GetStringInfo(int Index) const {
  auto percent = [](int v) { return std::to_string(v) + " %"; };
  // The numbers are a contract with the accessors in the header, so both sides have to change
  // together.
  switch (Index) {
    case 0: return SknUserName();
    case 1: return SknRegisteredCompany();
    case 2: return SknRegisteredOwner();
    case 3: return SknVersionString();
    case 4: return SknWindowsDir();
    case 5: return SknSystemDir();
    // With SknIsWinNT set, the three resource figures read "0 %" without asking SknFreeResources.
    case 6: return percent(SknIsWinNT ? 0 : SknFreeResources(1) & 127);
    case 7: return percent(SknIsWinNT ? 0 : SknFreeResources(2) & 127);
    case 8: return percent(SknIsWinNT ? 0 : SknFreeResources(0) & 127);
    case 9: return percent(SknMemoryLoad());
    case 10: return SknPlatformName();
    case 11: return SknTempPath();
    case 12: return SknComputerName();
    case 13: return SknProcessorTypeName();
    case 14: return SknLanguageName(SknDefaultLangID()).substr(0, 255);
    case 15: return SknTimeZoneName();
    default: return "";
  }
}

int TSknSysInfo::GetIntegerInfo(int Index) const {
  switch (Index) {
    case 0: return SknBuildNumber();
    case 7: return SknScreenSaverDelay();
    case 8: return SknDefaultLangID();
    case 9: return SknTimeZoneBias();
    case 10: return vcl::Screen->Width();
    case 11: return vcl::Screen->Height();
    case 12: return vcl::Screen->PixelsPerInch();
    // Numbers 1 to 6 are not used here and give 0 like any other unknown one.
    default: return 0;
  }
}

std::int64_t TSknSysInfo::GetInt64Info(int Index) const {
  TSknMemoryStatus s;
  SknMemoryStatus(s);
  std::uint64_t bytes = 0;
  switch (Index) {
    case 1: bytes = s.TotalPhys; break;
    case 2: bytes = s.AvailPhys; break;
    case 3: bytes = s.TotalVirtual; break;
    case 4: bytes = s.AvailVirtual; break;
    case 5: bytes = s.TotalPageFile; break;
    case 6: bytes = s.AvailPageFile; break;
    case 7: bytes = s.AvailExtendedVirtual; break;
    default: return 0;
  }
  // Kilobytes, unlike the free functions, which return bytes: 8 GiB reads 8388608.
  return std::int64_t(bytes / 1024);
}

bool TSknSysInfo::GetBooleanInfo(int Index) const {
  const TSknDesktopSettings& d = SknDesktopSettings;
  switch (Index) {
    case 0: return SknNumLockOn();
    case 1: return SknCapsLockOn();
    case 2: return SknScrollLockOn();
    case 3: return d.WindowAnimation;
    case 4: return d.WarningBeep;
    case 5: return d.ScreenSaveActive;
    // Settings joined with a flag read false until SknInitOSFlags has run, whatever
    // SknDesktopSettings holds.
    case 6: return SknPlusAvailable && d.FontSmoothing;
    case 7: return SknPlusAvailable && d.DragFullWindows;
    case 8: return SknIsWinNT && d.SnapToDefaultButton;
    case 9: return SknPlusAvailable;
    default: return false;
  }
}

// Lock keys, animation, beep, screen saver, smoothing, drag and snap are the user's settings.
void TSknSysInfo::SetBooleanInfo(int, bool) {}

namespace {
// The position is the index used by the Locale accessors: 15, the decimal separator, maps to item
// 0x0E. Items without a case in SknLocaleString, such as 0x1009, come back as its fallback text.
constexpr int kLocaleItems[28] = {0x1009, 0x19, 0x1B, 0x11, 0x100C, 0x100D, 0x12,
                                  0x0D, 0x1C, 0x1010, 0x23, 0x28, 0x29, 0x14,
                                  0x1D, 0x0E, 0x10, 0x0C, 0x20, 0x16, 0x18,
                                  0x17, 0x51, 0x50, 0x1F, 0x0F, 0x1E, 0x1003};
}  // namespace

std::string TSknSysInfo::GetLocaleString(int Index) const {
  if (Index < 0 || Index >= 28) return "Hallo";
  return SknLocaleString(kLocaleItems[Index]);
}

// The user's locale is not ours to change.
void TSknSysInfo::SetLocaleString(int, const std::string&) {}

TStrings* TSknSysInfo::AllFonts() const {
  // Refilled from Screen at each call. The caller gets the component's own list, must not free it,
  // and loses it when the component is destroyed.
  fonts_->Assign(*vcl::Screen->Fonts());
  fonts_->SetSorted(true);
  return fonts_.get();
}

TStrings* TSknSysInfo::AllPrinters() const {
  // Nothing fills this list, so it comes back empty rather than null.
  printers_->SetSorted(true);
  return printers_.get();
}

TStrings* TSknSysInfo::Environment() const {
  // Rewrites the same list each time, so a caller who wants to keep an earlier state has to copy
  // it.
  SknGetEnvironment(environment_.get());
  return environment_.get();
}

}  // namespace korvane::widgets
