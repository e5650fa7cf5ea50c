// String, path and rectangle utilities shared by the library's classes (unit SknProcs).
// Strings are 8-bit byte strings; positions are 1-based where a routine takes one.
#pragma once

#include <string>
#include <vector>

#include "platform/vcl/types.h"

namespace korvane::widgets {

using vcl::TRect;
using vcl::Word;

// The base folder of a file name the library builds itself (ini, log and container files).
enum TSknPathPrefix { ppWindows, ppSystem, ppProgram, ppFixed };

// ---- Strings
// True when S is empty or only spaces (code 32); tabs and other white space count as text.
bool SknIsBlank(const std::string& S);
// S without leading and trailing control and space characters (codes 0..32).
std::string SknTrimmed(const std::string& S);
// The text before the first Ch; S itself when Ch does not occur.
std::string SknTextBefore(const std::string& S, char Ch);
// At most 255 characters after the first Ch; S itself when Ch does not occur.
std::string SknTextAfter(const std::string& S, char Ch);
// S with "\" appended unless it is not blank and already ends with one ("" gives "\").
std::string SknAddBackslash(const std::string& S);
// S without its final "\" when it is not blank and ends with one.
std::string SknRemoveBackslash(const std::string& S);

// Keyed XOR cipher with a 16-bit rolling key; the result has the length of S and may hold any
// byte value. Decoding with the same key gives the text back.
std::string SknXorEncode(const std::string& S, Word Key);
std::string SknXorDecode(const std::string& S, Word Key);
// Printable 6-bit text: "<length>:" then four characters "0".."o" per three bytes.
std::string SknEncode6Bit(const std::string& S);
// Raises EConvertError for text that is not such an encoding (no ":", a length that is not a
// non-negative number or exceeds the payload, a character outside "0".."o").
std::string SknDecode6Bit(const std::string& S);

// ---- Folders. Our folder separator is "/". There are no Windows or system folders here: both
// answer the user's configuration folder, so a name built on them never lands in a system
// folder.
std::string SknProgramDir();  // the program's folder with a trailing "/"
std::string SknSystemDir();   // without trailing "/"
std::string SknWindowsDir();  // without trailing "/"
// The folder of the prefix with or without a trailing "/"; "" for ppFixed.
std::string SknPathForPrefix(TSknPathPrefix Prefix, bool WithBackslash);

// ---- Rectangles and numbers
void SknAdjustRect(TRect& R, int DLeft, int DTop, int DRight, int DBottom);
// The largest rectangle of Source's proportions in Dest, at Dest's top-left corner. Raises
// EZeroDivide when Source has no width or no height.
TRect SknFitRect(const TRect& Source, const TRect& Dest);
void SknRectSize(const TRect& R, int& Width, int& Height);
// Both corners of Inner lie in Outer (right and bottom edges excluded).
bool SknRectInside(const TRect& Inner, const TRect& Outer);
// R replaced by the bounds of R rotated by Angle degrees about its centre, moved to (0, 0).
void SknRotatedBounds(TRect& R, int Angle);
// Largest and smallest element; 0 for an empty list.
int SknMaxInt(const std::vector<int>& Values);
int SknMinInt(const std::vector<int>& Values);
long double SknMinFloat(const std::vector<long double>& Values);
int SknIncValue(int& I);

}  // namespace korvane::widgets
