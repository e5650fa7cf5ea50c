// System information: what this system answers, the processor identification, the component's
// getters and the setters that must not change the machine.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <map>

#include "platform/settings/paths.h"
#include "platform/vcl/forms.h"
#include "widgets/sysinfo.h"

namespace vcl = korvane::vcl;
using namespace korvane::widgets;

namespace {

// A processor that answers from a table of functions.
TSknCpuidQuery FakeProcessor(const std::string& vendor, const std::string& brand) {
  std::map<std::uint32_t, std::array<std::uint32_t, 4>> table;
  // CPUID gives the vendor text in the order EBX, EDX, ECX, so the middle four characters go to
  // index 3 and the last four to index 2: "GenuineIntel" is stored as "Genu" at 1, "ineI" at 3 and
  // "ntel" at 2. The vendor must have at least 12 characters, since all three copies run
  // regardless of its length.
  std::array<std::uint32_t, 4> f0{1, 0, 0, 0};
  std::memcpy(&f0[1], vendor.data(), 4);
  std::memcpy(&f0[3], vendor.data() + 4, 4);
  std::memcpy(&f0[2], vendor.data() + 8, 4);
  table[0] = f0;
  table[1] = {0x00000F4A, 0, 0, (1u << 0) | (1u << 4) | (1u << 23)};  // FPU, TSC, MMX
  table[0x80000000u] = {0x80000004u, 0, 0, 0};
  // SYSCALL/SYSRET (bit 11) and 3DNow! (bit 31) are set whichever vendor is asked for, so a getter
  // that answers false for one vendor does so by its own rule and not for want of the bit.
  table[0x80000001u] = {0, 0, 0, (1u << 11) | (1u << 31)};
  char name[48] = {};
  // At most 47 characters are taken, so the 48-byte buffer keeps a closing zero even for a longer
  // brand.
  std::memcpy(name, brand.data(), std::min<std::size_t>(brand.size(), 47));
  // The name is spread over three leaves of 16 bytes: bytes 0 to 15 in 0x80000002, 16 to 31 in
  // 0x80000003 and 32 to 47 in 0x80000004, the highest extended leaf announced above.
  for (std::uint32_t i = 0; i < 3; ++i) {
    std::array<std::uint32_t, 4> regs{};
    std::memcpy(regs.data(), name + 16 * i, 16);
    table[0x80000002u + i] = regs;
  }
  // The table is captured by value, so the query stays usable after this function returns. A leaf
  // that is not in the table answers false and leaves the caller's registers untouched.
  return [table](std::uint32_t fn, std::uint32_t regs[4]) {
    auto it = table.find(fn);
    if (it == table.end()) return false;
    std::memcpy(regs, it->second.data(), 16);
    return true;
  };
}

}  // namespace

TEST(SysInfo, WhatThisSystemAnswers) {
  EXPECT_TRUE(SknIsWinNT);
  EXPECT_TRUE(SknIsVista);
  EXPECT_TRUE(SknPlusAvailable);
  EXPECT_FALSE(SknIsWin98 || SknIsWin2000 || SknIsWinXP || SknCompositionEnabled);
  EXPECT_EQ(SknVersionString(), "6.1");
  EXPECT_EQ(SknVersionInfoEx(2), 2);
  EXPECT_EQ(SknBuildNumber(), 0);
  EXPECT_EQ(SknPlatformName(), "Windows NT");
  EXPECT_FALSE(SknEnableNCRendering(nullptr));
  EXPECT_FALSE(SknNCRenderingEnabled(nullptr));
  EXPECT_EQ(SknFreeResources(1), 100);
  EXPECT_EQ(SknRegisteredOwner(), "(Unbekannt)");
  EXPECT_EQ(SknColorDepth(), vcl::Screen->ColorDepth());
  EXPECT_GE(SknProcessorCount(), 1);
  EXPECT_EQ(SknTempPath().back(), '/');

  TSknSysInfo info(nullptr);
  for (int i : {6, 7, 8}) EXPECT_EQ(info.GetStringInfo(i), "0 %") << i;  // free resources
  EXPECT_EQ(info.WinPath(), korvane::settings::UserConfigDir());
  EXPECT_EQ(info.ScreenWidth(), vcl::Screen->Width());
  EXPECT_EQ(info.ScreenPPi(), 96);
  EXPECT_EQ(info.GetIntegerInfo(3), 0);  // unlisted index
  EXPECT_EQ(info.DefaultLanguageString(), "English (United States)");  // tests run in C.UTF-8
  EXPECT_EQ(info.LocaleDecimalSeparator(), ".");
  EXPECT_EQ(info.LocaleCalendarType(), "Hallo");  // not offered by the C library
  EXPECT_GT(info.AllFonts()->Count(), 0);
  EXPECT_EQ(info.AllPrinters()->Count(), 0);
  EXPECT_GT(info.Environment()->Count(), 0);
}

TEST(SysInfo, MemoryIsReportedInFullAndInKilobytes) {
  TSknMemoryStatus s;
  SknMemoryStatus(s);
  // Both factors are widened before the multiplication, so the product is formed in 64 bits.
  const std::uint64_t phys =
      std::uint64_t(sysconf(_SC_PHYS_PAGES)) * std::uint64_t(sysconf(_SC_PAGESIZE));
  // The whole machine, however large: no 32-bit cap.
  EXPECT_NEAR(double(s.TotalPhys), double(phys), double(phys) * 0.05);
  // The limit is 4 GiB, which a value cut to 32 bits could never exceed.
  EXPECT_GT(s.TotalVirtual, std::uint64_t(1) << 32);
  EXPECT_LE(s.AvailPhys, s.TotalPhys);
  EXPECT_LE(s.MemoryLoad, 100u);
  TSknSysInfo info(nullptr);
  EXPECT_EQ(info.MemVirtTotal(), SknTotalVirtual() / 1024);
  // Free memory moves between the two calls, so a drift of 65536 KB (64 MB) is allowed; the totals
  // are compared exactly.
  EXPECT_NEAR(double(info.MemVirtFree()), double(SknAvailVirtual() / 1024), 65536.0);
  EXPECT_EQ(info.MemPhysTotal(), SknTotalPhys() / 1024);
}

TEST(SysInfo, ProcessorIdentification) {
  TSknCPUInfoObject cpu;
  cpu.Refresh(FakeProcessor("GenuineIntel", "Some Brand"));
  EXPECT_TRUE(cpu.ExistCPUInfo());
  EXPECT_EQ(cpu.IDString(), "GenuineIntel");
  EXPECT_EQ(cpu.CPUName(), "");  // names only for the one vendor
  EXPECT_FALSE(cpu.SysCallAndSysRet());
  // The signature 0xF4A is read by nibbles from the right: stepping 0xA, model 4, family 0xF.
  EXPECT_EQ(cpu.Stepping(), 0xA);
  EXPECT_EQ(cpu.Model(), 0x4);
  EXPECT_EQ(cpu.Family(), 0xF);
  EXPECT_TRUE(cpu.FPU() && cpu.TimeStampCoutner() && cpu.MMX());
  EXPECT_FALSE(cpu.APIC());

  cpu.Refresh(FakeProcessor("AuthenticAMD", "AMD Test Processor"));
  EXPECT_EQ(cpu.CPUName(), "AMD Test Processor");
  EXPECT_TRUE(cpu.SysCallAndSysRet());
  EXPECT_TRUE(cpu.AMD3DNow());
  EXPECT_FALSE(cpu.FPCond_MOVE_Instruct());
  // The setter leaves the identified name alone.
  cpu.SetCPUName("changed");
  EXPECT_EQ(cpu.CPUName(), "AMD Test Processor");

  // Refreshing with a query that refuses even leaf 0 must also wipe what the previous processor
  // left in the object.
  cpu.Refresh([](std::uint32_t, std::uint32_t*) { return false; });  // no identification
  EXPECT_FALSE(cpu.ExistCPUInfo());
  EXPECT_EQ(cpu.IDString(), "");

  TSknCPUInfoObject machine;  // the real processor, where it can be asked
#if defined(__x86_64__) || defined(__i386__)
  EXPECT_TRUE(machine.ExistCPUInfo());
  EXPECT_EQ(machine.IDString().size(), 12u);
#endif
}

TEST(SysInfo, DesktopSettingsAreReadButNeverChanged) {
  // The settings are global, so they are put back on the last line. The checks here are EXPECTs,
  // which go on after a failure; an ASSERT would return early and skip that.
  TSknDesktopSettings saved = SknDesktopSettings;
  // 90 seconds make 1 minute, as the fraction is dropped.
  SknDesktopSettings.ScreenSaveTimeout = 90;
  TSknSysInfo info(nullptr);
  EXPECT_EQ(info.ScreenSaverDelay(), 1);  // whole minutes

  for (int index = 0; index <= 9; ++index) {
    // Asking for the opposite of the current value shows a setter that takes effect whatever the
    // machine's own setting is.
    bool before = info.GetBooleanInfo(index);
    info.SetBooleanInfo(index, !before);
    EXPECT_EQ(info.GetBooleanInfo(index), before) << index;
  }
  info.SetNumLockState(true);
  EXPECT_FALSE(info.NumLockState());
  int delay = info.KeyboardDelay();
  info.SetKeyboardDelay(delay + 1);
  EXPECT_EQ(info.KeyboardDelay(), delay);
  std::string sep = info.LocaleDecimalSeparator();
  info.SetLocaleString(15, ",");
  EXPECT_EQ(info.LocaleDecimalSeparator(), sep);
  SknDesktopSettings = saved;
}
