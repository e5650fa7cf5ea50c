// Colour names as the form designer shows them.
#include <cstdio>
#include <string>

#include "platform/vcl/types.h"

namespace korvane::vcl {

namespace {

// One row of the lookup table. Name points at a string literal, so a row owns nothing and needs no
// cleanup.
struct ColorName {
  TColor Color;
  const char* Name;
};

// Where two names share a value (clSilver / clLtGray, clGray / clDkGray) the first one wins.
const ColorName kNames[] = {
    {clBlack, "clBlack"}, {clMaroon, "clMaroon"}, {clGreen, "clGreen"}, {clOlive, "clOlive"},
    {clNavy, "clNavy"}, {clPurple, "clPurple"}, {clTeal, "clTeal"}, {clGray, "clGray"},
    {clSilver, "clSilver"}, {clRed, "clRed"}, {clLime, "clLime"}, {clYellow, "clYellow"},
    {clBlue, "clBlue"}, {clFuchsia, "clFuchsia"}, {clAqua, "clAqua"}, {clWhite, "clWhite"},
    {clMoneyGreen, "clMoneyGreen"}, {clSkyBlue, "clSkyBlue"}, {clCream, "clCream"},
    {clMedGray, "clMedGray"}, {clActiveBorder, "clActiveBorder"},
    {clActiveCaption, "clActiveCaption"}, {clAppWorkSpace, "clAppWorkSpace"},
    {clBackground, "clBackground"}, {clBtnFace, "clBtnFace"}, {clBtnHighlight, "clBtnHighlight"},
    {clBtnShadow, "clBtnShadow"}, {clBtnText, "clBtnText"}, {clCaptionText, "clCaptionText"},
    {clGradientActiveCaption, "clGradientActiveCaption"},
    {clGradientInactiveCaption, "clGradientInactiveCaption"}, {clGrayText, "clGrayText"},
    {clHighlight, "clHighlight"}, {clHighlightText, "clHighlightText"}, {clHotLight, "clHotLight"},
    {clInactiveBorder, "clInactiveBorder"}, {clInactiveCaption, "clInactiveCaption"},
    {clInactiveCaptionText, "clInactiveCaptionText"}, {clInfoBk, "clInfoBk"},
    {clInfoText, "clInfoText"}, {clMenu, "clMenu"}, {clMenuBar, "clMenuBar"},
    {clMenuHighlight, "clMenuHighlight"}, {clMenuText, "clMenuText"}, {clScrollBar, "clScrollBar"},
    {cl3DDkShadow, "cl3DDkShadow"}, {cl3DLight, "cl3DLight"}, {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"}, {clWindowText, "clWindowText"}, {clNone, "clNone"},
    {clDefault, "clDefault"}};

}  // namespace

// Gives the name of a listed colour, otherwise its value in hexadecimal, so the result is never
// empty. The match is on the exact TColor value; nothing is converted or rounded to a near colour.
std::string ColorToString(TColor Color) {
  // The scan stops at the first match, so moving rows of the table can change the name returned
  // for a shared value.
  for (const ColorName& n : kNames)
    if (n.Color == Color) return n.Name;
  // The text needs 10 bytes: the dollar sign, eight digits and the terminator. Zero padding keeps
  // the width fixed, so an unlisted 0x123456 becomes $00123456.
  char buf[16];
  std::snprintf(buf, sizeof buf, "$%08X", unsigned(Color));
  return buf;
}

}  // namespace korvane::vcl
