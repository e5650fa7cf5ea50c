// Questions about the machine and the system: operating-system flags, version, memory, names,
// folders, locale, time zone and desktop settings; the processor identification object and the
// TSknSysInfo component that publishes it all.
//
// What this system answers: platform id 2 (the NT family), version 6.1 build 0, so SknIsWinNT,
// SknPlusAvailable and SknIsVista hold; there is no desktop-composition library, so composition
// is off and its routines answer False. Memory, names, the temporary folder, time zone, language,
// screen and colour depth come from the running system, fonts from Screen; there are no
// printers. Lock keys, screen saver, beep, animation, font smoothing, full-window drag, snap to
// the default button and the keyboard delay and speed are fixed answers (SknDesktopSettings).
// Nothing here changes the machine's settings: a game must not change the user's keyboard,
// desktop or locale, so every setter of such a setting does nothing.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/vcl/classes.h"
#include "widgets/object.h"

namespace korvane::widgets {

using vcl::HWND;
using vcl::TStrings;
using vcl::TStringList;

// ---- Operating-system flags, computed by SknInitOSFlags at library start-up.
extern bool SknIsWinNT, SknIsWin98, SknIsWin2000, SknIsWinXP, SknIsVista, SknPlusAvailable,
    SknCompositionEnabled;
void SknInitOSFlags();

// The fixed answers for desktop settings this system does not have (tests may change them).
struct TSknDesktopSettings {
  bool NumLock = false, CapsLock = false, ScrollLock = false;
  int ScreenSaveTimeout = 600;  // seconds
  bool ScreenSaveActive = false;
  bool WindowAnimation = true, WarningBeep = true, FontSmoothing = true, DragFullWindows = true,
       SnapToDefaultButton = false;
  int KeyboardDelay = 1;   // 0 (250 ms) .. 3 (1 s)
  int KeyboardSpeed = 31;  // 0 (slow) .. 31 (fast)
};
extern TSknDesktopSettings SknDesktopSettings;

// Memory amounts in bytes; always the full 64-bit figures.
struct TSknMemoryStatus {
  std::uint32_t MemoryLoad = 0;  // percent in use
  std::uint64_t TotalPhys = 0, AvailPhys = 0, TotalPageFile = 0, AvailPageFile = 0,
                TotalVirtual = 0, AvailVirtual = 0, AvailExtendedVirtual = 0;
};

std::uint8_t SknColorDepth();
int SknScreenSaverDelay();  // whole minutes
bool SknNumLockOn();
bool SknCapsLockOn();
bool SknScrollLockOn();
// 0 major, 1 minor, 2 platform id, 3 build, 4/5 service pack, 6 suite mask, 7 product type.
int SknVersionInfoEx(int Field);
vcl::Word SknMajorVersion();
vcl::Word SknMinorVersion();
vcl::Word SknBuildNumber();
void SknMemoryStatus(TSknMemoryStatus& Status);
std::uint8_t SknMemoryLoad();
std::int64_t SknTotalPhys();
std::int64_t SknAvailPhys();
std::int64_t SknTotalPageFile();
std::int64_t SknAvailPageFile();
std::int64_t SknTotalVirtual();
std::int64_t SknAvailVirtual();
std::int64_t SknAvailExtendedVirtual();
std::string SknPlatformName();
std::uint8_t SknProcessorCount();
std::string SknProcessorTypeName();
// Percent of free system (0), graphics (1) or user (2) resources: 100, there is no such limit.
int SknFreeResources(int Kind);
std::string SknTempPath();  // with a trailing "/"
void SknGetEnvironment(TStrings* List);
std::string SknRegisteredCompany();
std::string SknRegisteredOwner();
std::string SknVersionString();
std::string SknComputerName();
std::string SknUserName();
vcl::Word SknDefaultLangID();
std::string SknLanguageName(vcl::Word LangID);
std::string SknTimeZoneName();
int SknTimeZoneBias();  // minutes, UTC = local + bias
bool SknDisableNCRendering(HWND Wnd);
bool SknEnableNCRendering(HWND Wnd);
bool SknNCRenderingEnabled(HWND Wnd);
// A locale item of the user's locale by its number, "Hallo" when the C library has no value.
std::string SknLocaleString(int Item);

// ---- Processor identification
struct TSknCPUInfo {
  std::string Vendor;  // 12 characters
  std::int32_t Stepping = 0, Model = 0, Family = 0;
  std::array<std::uint8_t, 16> Features{};  // 0 or 1, in the order of the properties
  std::string Name;  // brand name, AMD only
};

// Asks the processor one function: fills EAX, EBX, ECX, EDX; False when it cannot be asked.
using TSknCpuidQuery = std::function<bool(std::uint32_t Function, std::uint32_t Regs[4])>;
// The machine's own processor identification instruction (False where there is none).
bool SknMachineCpuid(std::uint32_t Function, std::uint32_t Regs[4]);

class TSknCPUInfoObject : public TSknObject {
 public:
  TSknCPUInfoObject() { Refresh(); }
  void Refresh() { Refresh(SknMachineCpuid); }
  void Refresh(const TSknCpuidQuery& Query);
  const TSknCPUInfo& Info() const { return info_; }

  std::string IDString() const { return info_.Vendor; }
  std::string CPUName() const { return info_.Name; }
  void SetCPUName(const std::string&) {}
  int Stepping() const { return info_.Stepping; }
  int Model() const { return info_.Model; }
  int Family() const { return info_.Family; }
  bool GetFeature(int Index) const;  // 0..15 the features, 16 ExistCPUInfo
  void SetFeature(int, bool) {}      // read-only
  bool FPU() const { return GetFeature(0); }
  bool VirtualModeExtensions() const { return GetFeature(1); }
  bool DebuggingExtensions() const { return GetFeature(2); }
  bool PageSizeExtensions() const { return GetFeature(3); }
  bool TimeStampCoutner() const { return GetFeature(4); }
  bool K86_ModelSpecificRegisters() const { return GetFeature(5); }
  bool MachineCheckException() const { return GetFeature(6); }
  bool CMP_XCHG_8B() const { return GetFeature(7); }
  bool APIC() const { return GetFeature(8); }
  bool MemoryTypeRangeRegisters() const { return GetFeature(9); }
  bool GlobalPaging() const { return GetFeature(10); }
  bool Cond_MOVE_Instruct() const { return GetFeature(11); }
  bool MMX() const { return GetFeature(12); }
  bool SysCallAndSysRet() const { return GetFeature(13); }
  bool FPCond_MOVE_Instruct() const { return GetFeature(14); }
  bool AMD3DNow() const { return GetFeature(15); }
  bool ExistCPUInfo() const { return GetFeature(16); }

 private:
  TSknCPUInfo info_;
  bool exists_ = false;
};

// ---- The component
class TSknSysInfo : public TSknCustomComponent {
 public:
  explicit TSknSysInfo(TComponent* AOwner);
  ~TSknSysInfo() override;

  TSknCPUInfoObject* ProcessorInfo() const { return processorInfo_.get(); }

  std::string GetStringInfo(int Index) const;
  int GetIntegerInfo(int Index) const;
  std::int64_t GetInt64Info(int Index) const;
  bool GetBooleanInfo(int Index) const;
  void SetBooleanInfo(int Index, bool Value);  // changes nothing on this system
  std::string GetLocaleString(int Index) const;
  void SetLocaleString(int Index, const std::string& Value);  // changes nothing

  std::string CurrentUser() const { return GetStringInfo(0); }
  std::string RegisteredCompany() const { return GetStringInfo(1); }
  std::string RegisteredOwner() const { return GetStringInfo(2); }
  std::string VersionWIN() const { return GetStringInfo(3); }
  std::string WinPath() const { return GetStringInfo(4); }
  std::string WinSysPath() const { return GetStringInfo(5); }
  std::string FreeGdiRes() const { return GetStringInfo(6); }
  std::string FreeUsrRes() const { return GetStringInfo(7); }
  std::string FreeSysRes() const { return GetStringInfo(8); }
  std::string MemoryLoaded() const { return GetStringInfo(9); }
  std::string Platform() const { return GetStringInfo(10); }
  std::string TempPath() const { return GetStringInfo(11); }
  std::string Computername() const { return GetStringInfo(12); }
  std::string ProcessorType() const { return GetStringInfo(13); }
  std::string DefaultLanguageString() const { return GetStringInfo(14); }
  std::string TimeZone() const { return GetStringInfo(15); }

  int BuildNumber() const { return GetIntegerInfo(0); }
  int ScreenSaverDelay() const { return GetIntegerInfo(7); }
  int DefaultLanguageID() const { return GetIntegerInfo(8); }
  int TimeZoneDiff() const { return GetIntegerInfo(9); }
  int ScreenWidth() const { return GetIntegerInfo(10); }
  int ScreenHeight() const { return GetIntegerInfo(11); }
  int ScreenPPi() const { return GetIntegerInfo(12); }

  std::int64_t MemPhysTotal() const { return GetInt64Info(1); }
  std::int64_t MemPhysFree() const { return GetInt64Info(2); }
  std::int64_t MemVirtTotal() const { return GetInt64Info(3); }
  std::int64_t MemVirtFree() const { return GetInt64Info(4); }
  std::int64_t MemPageTotal() const { return GetInt64Info(5); }
  std::int64_t MemPageFree() const { return GetInt64Info(6); }
  std::int64_t MemVirtExtended() const { return GetInt64Info(7); }

  bool NumLockState() const { return GetBooleanInfo(0); }
  void SetNumLockState(bool V) { SetBooleanInfo(0, V); }
  bool CapsLockState() const { return GetBooleanInfo(1); }
  void SetCapsLockState(bool V) { SetBooleanInfo(1, V); }
  bool ScrollLockState() const { return GetBooleanInfo(2); }
  void SetScrollLockState(bool V) { SetBooleanInfo(2, V); }
  bool WindowAnimation() const { return GetBooleanInfo(3); }
  void SetWindowAnimation(bool V) { SetBooleanInfo(3, V); }
  bool WarningBeep() const { return GetBooleanInfo(4); }
  void SetWarningBeep(bool V) { SetBooleanInfo(4, V); }
  bool ScreenSaveActive() const { return GetBooleanInfo(5); }
  void SetScreenSaveActive(bool V) { SetBooleanInfo(5, V); }
  bool FontSmoothing() const { return GetBooleanInfo(6); }
  void SetFontSmoothing(bool V) { SetBooleanInfo(6, V); }
  bool DragFullWindows() const { return GetBooleanInfo(7); }
  void SetDragFullWindows(bool V) { SetBooleanInfo(7, V); }
  bool SnapToDefaultButton() const { return GetBooleanInfo(8); }
  void SetSnapToDefaultButton(bool V) { SetBooleanInfo(8, V); }
  bool PlusAvailable() const { return GetBooleanInfo(9); }

  std::string LocaleCalendarType() const { return GetLocaleString(0); }
  std::string LocaleCurrencyDigits() const { return GetLocaleString(1); }
  std::string LocaleICurrency() const { return GetLocaleString(2); }
  std::string LocaleDigits() const { return GetLocaleString(3); }
  std::string LocaleFirstDayOfWeek() const { return GetLocaleString(4); }
  std::string LocaleFirstWeekOfYear() const { return GetLocaleString(5); }
  std::string LocaleZero() const { return GetLocaleString(6); }
  std::string LocaleMeasureSystem() const { return GetLocaleString(7); }
  std::string LocaleNegativeCurrencyFormat() const { return GetLocaleString(8); }
  std::string LocaleNegativeNumberFormat() const { return GetLocaleString(9); }
  std::string LocaleTime() const { return GetLocaleString(10); }
  std::string LocaleMorningSymbol() const { return GetLocaleString(11); }
  std::string LocaleAfternoonSymbol() const { return GetLocaleString(12); }
  std::string LocaleCurrencySymbol() const { return GetLocaleString(13); }
  std::string LocaleDateSeparator() const { return GetLocaleString(14); }
  std::string LocaleDecimalSeparator() const { return GetLocaleString(15); }
  std::string LocaleNumericGrouping() const { return GetLocaleString(16); }
  std::string LocaleListSeparator() const { return GetLocaleString(17); }
  std::string LocaleLongDateFormat() const { return GetLocaleString(18); }
  std::string LocaleMonthDecimalSeparator() const { return GetLocaleString(19); }
  std::string LocaleCurrencyGrouping() const { return GetLocaleString(20); }
  std::string LocaleThousandSeparator() const { return GetLocaleString(21); }
  std::string LocaleNegativeSign() const { return GetLocaleString(22); }
  std::string LocalePositiveSign() const { return GetLocaleString(23); }
  std::string LocaleShortDateFormat() const { return GetLocaleString(24); }
  std::string LocaleThousand() const { return GetLocaleString(25); }
  std::string LocaleTimeSeparator() const { return GetLocaleString(26); }
  std::string LocaleShortTimeFormat() const { return GetLocaleString(27); }

  std::uint8_t ColorDepth() const { return SknColorDepth(); }
  std::uint8_t ProcessorNumber() const { return SknProcessorCount(); }
  int KeyboardDelay() const { return SknDesktopSettings.KeyboardDelay; }
  void SetKeyboardDelay(int) {}
  int KeyboardSpeed() const { return SknDesktopSettings.KeyboardSpeed; }
  void SetKeyboardSpeed(int) {}
  TStrings* AllFonts() const;
  TStrings* AllPrinters() const;
  TStrings* Environment() const;

 private:
  std::unique_ptr<TSknCPUInfoObject> processorInfo_;
  std::unique_ptr<TStringList> environment_, fonts_, printers_;
};

}  // namespace korvane::widgets
