// Helpers of the paint-object tests: white bitmaps with a known font, colour bounding boxes, and
// a component that holds one of each paint object for stored-form round trips.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/vcl/filer.h"
#include "platform/vcl/graphics.h"
#include "widgets/bevel.h"
#include "widgets/captions.h"
#include "widgets/gradient.h"
#include "widgets/text_glyph.h"

namespace paint_fixtures {

namespace vcl = korvane::vcl;
namespace w = korvane::widgets;

inline std::unique_ptr<vcl::TBitmap> WhiteBitmap(int Width, int Height, int FontHeight = -20) {
  auto b = std::make_unique<vcl::TBitmap>(Width, Height);
  vcl::TCanvas* c = b->Canvas();
  c->Brush()->SetColor(vcl::clWhite);
  c->FillRect(vcl::Rect(0, 0, Width, Height));
  c->Font()->SetName("Arial");
  c->Font()->SetHeight(FontHeight);
  c->Font()->SetStyle({vcl::fsBold});
  c->Font()->SetColor(vcl::clBlack);
  return b;
}

// The smallest rectangle holding every pixel of the colour (system colours resolved); empty when
// there is none.
inline vcl::TRect BoxOf(vcl::TBitmap& Bmp, vcl::TColor Colour, const vcl::TRect* Area = nullptr) {
  const vcl::TColor c = vcl::ColorToRGB(Colour);
  const vcl::TRect a = Area ? *Area : vcl::Rect(0, 0, Bmp.Width(), Bmp.Height());
  vcl::TRect box;
  bool any = false;
  for (int y = a.Top; y < a.Bottom; ++y)
    for (int x = a.Left; x < a.Right; ++x) {
      if (Bmp.Canvas()->Pixels(x, y) != c) continue;
      if (!any) box = vcl::Rect(x, y, x + 1, y + 1);
      box = vcl::Rect(std::min(box.Left, x), std::min(box.Top, y), std::max(box.Right, x + 1),
                      std::max(box.Bottom, y + 1));
      any = true;
    }
  return box;
}

inline int CountOf(vcl::TBitmap& Bmp, vcl::TColor Colour, const vcl::TRect* Area = nullptr) {
  const vcl::TColor c = vcl::ColorToRGB(Colour);
  const vcl::TRect a = Area ? *Area : vcl::Rect(0, 0, Bmp.Width(), Bmp.Height());
  int n = 0;
  for (int y = a.Top; y < a.Bottom; ++y)
    for (int x = a.Left; x < a.Right; ++x) n += Bmp.Canvas()->Pixels(x, y) == c;
  return n;
}

// One of each paint object, stored as nested objects of a component.
class PaintHolder : public vcl::TComponent {
 public:
  PaintHolder() : vcl::TComponent(nullptr) { Register(); }
  w::TSknFxCaption FontFX;
  w::TSkn3DCaption Font3D;
  w::TSknGradient Gradient;
  w::TSknBevel Bevel;
  w::TSknButtonLayout Layout;

 private:
  static void Register() {
    static const bool done = [] {
      auto object = [](const char* name, auto get) {
        vcl::TPropInfo p;
        p.Name = name;
        p.Kind = vcl::pkObject;
        p.GetObject = [get](vcl::TObject* o) -> vcl::TObject* {
          return get(static_cast<PaintHolder*>(o));
        };
        return p;
      };
      vcl::RegisterClass(
          "PaintHolder", "TComponent", nullptr,
          {object("FontFX", [](PaintHolder* h) { return &h->FontFX; }),
           object("Font3D", [](PaintHolder* h) { return &h->Font3D; }),
           object("Gradient", [](PaintHolder* h) { return &h->Gradient; }),
           object("Bevel", [](PaintHolder* h) { return &h->Bevel; }),
           object("Layout", [](PaintHolder* h) { return &h->Layout; })});
      return true;
    }();
    (void)done;
  }
};

inline std::string Store(PaintHolder& Holder) {
  vcl::TMemoryStream m;
  vcl::TWriter writer(m);
  writer.WriteRootComponent(&Holder);
  return std::string(reinterpret_cast<const char*>(m.Memory()), std::size_t(m.Size()));
}

inline void Load(PaintHolder& Holder, const std::string& Form) {
  vcl::TMemoryStream m;
  m.WriteBuffer(Form.data(), std::int64_t(Form.size()));
  m.SetPosition(0);
  vcl::TReader reader(m);
  reader.ReadRootComponent(&Holder);
}

// A form of PaintHolder with one nested object whose properties the callback writes.
template <class F>
std::string FormWithObject(const std::string& Property, F WriteProperties) {
  vcl::TMemoryStream m;
  vcl::TWriter writer(m);
  m.WriteBuffer("KVF0", 4);
  writer.WriteName("PaintHolder");
  const vcl::Byte empty = 0;
  m.WriteBuffer(&empty, 1);  // no component name
  writer.WriteName(Property);
  writer.WriteValue(vcl::vaObject);
  WriteProperties(writer);
  writer.WriteValue(vcl::vaNull);  // end of the object
  writer.WriteValue(vcl::vaNull);  // end of the properties
  writer.WriteValue(vcl::vaNull);  // no children
  return std::string(reinterpret_cast<const char*>(m.Memory()), std::size_t(m.Size()));
}

}  // namespace paint_fixtures
