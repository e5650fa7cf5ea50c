// Exceptions, time and small system services of the GUI layer.
#pragma once

#include <stdexcept>
#include <string>

#include "platform/vcl/types.h"

namespace korvane::vcl {

// Base of the errors the layer raises (bad files, bad operations); what() is the message.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};
class EInvalidGraphic : public Exception { using Exception::Exception; };
class EInvalidGraphicOperation : public Exception { using Exception::Exception; };
class EJPEG : public EInvalidGraphic { using EInvalidGraphic::EInvalidGraphic; };
class EStreamError : public Exception { using Exception::Exception; };
class EFOpenError : public EStreamError { using EStreamError::EStreamError; };
// Stored forms and stream formats: a broken or unknown value while reading, a value that cannot be
// written. Below EStreamError so that handlers of stream errors still catch them.
class EFilerError : public EStreamError { using EStreamError::EStreamError; };
class EReadError : public EFilerError { using EFilerError::EFilerError; };
class EWriteError : public EFilerError { using EFilerError::EFilerError; };
class EInvalidPointer : public Exception { using Exception::Exception; };
// An index outside a list (EStringListError stays for string lists).
class EListError : public Exception { using Exception::Exception; };
class EResNotFound : public Exception { using Exception::Exception; };
class EStringListError : public Exception { using Exception::Exception; };
class EThread : public Exception { using Exception::Exception; };
class EOutOfResources : public Exception { using Exception::Exception; };
class EConvertError : public Exception { using Exception::Exception; };
class EZeroDivide : public Exception { using Exception::Exception; };
class EInvalidOperation : public Exception { using Exception::Exception; };
// A system call refused; ErrorCode is the system's error number (0 when there is none).
class EOSError : public Exception {
 public:
  explicit EOSError(const std::string& message, unsigned code = 0)
      : Exception(message), ErrorCode(code) {}
  unsigned ErrorCode;
};

// Milliseconds since an arbitrary start (monotonic), wrapping like a 32-bit counter.
DWORD GetTickCount();
// Local date and time as days since 1899-12-30 with the time as the fraction.
TDateTime Now();
TDateTime Date();
TDateTime Time();
TDateTime EncodeTime(int hour, int min, int sec, int msec);
TDateTime EncodeDate(int year, int month, int day);
// The time of day of t (0:00 for a value that is no number) and its date; a day outside the
// years 1 to 9999 (or no number) decodes as year, month and day 0.
void DecodeTime(TDateTime t, Word& hour, Word& min, Word& sec, Word& msec);
void DecodeDate(TDateTime t, Word& year, Word& month, Word& day);
// Formats with the classic specifiers (yyyy yy mm m dd d hh h nn n ss s zzz z am/pm "literal" : /);
// ':' and '/' stay as written, and numbers never use the locale's separators.
std::string FormatDateTime(const std::string& format, TDateTime t);
std::string TimeToStr(TDateTime t);  // "hh:nn:ss"
std::string DateToStr(TDateTime t);  // "dd.mm.yyyy"
void Sleep(DWORD milliseconds);

// A named mutex shared by the user's processes (a lock on a file in $XDG_RUNTIME_DIR). Every
// holder keeps it alive until its handle is closed; AlreadyExists tells whether another holder
// had it, in this process or another. nullptr when the lock file cannot be made.
struct HANDLE__;
using HANDLE = HANDLE__*;
HANDLE CreateMutex(const std::string& Name, bool& AlreadyExists);
bool CloseHandle(HANDLE Handle);

// Comparison ignoring the case of ASCII letters: <0, 0 or >0 like strcmp; SameText is equality.
int CompareText(const std::string& a, const std::string& b);
bool SameText(const std::string& a, const std::string& b);
// Upper- and lower-cased text of every script (UTF-8 in and out), as the user's locale would.
std::string AnsiUpperCase(const std::string& s);
std::string AnsiLowerCase(const std::string& s);

// Numbers in text with '.' as the decimal separator whatever the locale.
std::string IntToStr(long long value);
std::string FloatToStr(double value);
int StrToIntDef(const std::string& text, int def);
double StrToFloatDef(const std::string& text, double def);

}  // namespace korvane::vcl
