// Stored forms of the widget library: a data module holding a bitmap list, a string list and an
// image list, read back by class name with every property and the lists' own records. A form
// that reads is written again and reads once more.
// KORVANE_FUZZ_SEEDS=FOLDER writes a seed form into FOLDER and exits (to refresh the corpus).
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "fuzz/offscreen_app.h"
#include "platform/vcl/classes.h"
#include "platform/vcl/filer.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/sysutils.h"
#include "widgets/image_list.h"
#include "widgets/library.h"
#include "widgets/lists.h"

using namespace korvane;
using namespace korvane::widgets;

namespace {

class TFuzzModule : public vcl::TComponent {
 public:
  using TComponent::TComponent;
  void GetChildren(const TGetChildProc& Proc, TComponent*) override {
    for (int i = 0; i < ComponentCount(); ++i) Proc(Components(i));
  }
};

void WriteSeed(const std::string& folder) {
  TFuzzModule module(nullptr);
  auto* bitmaps = new TSknBitmapList(&module);
  bitmaps->SetName("Bitmaps");
  for (int i = 0; i < 2; ++i) {
    vcl::TBitmap picture(3 + i, 2);
    picture.Canvas()->Brush()->SetColor(i ? vcl::clRed : vcl::clBlue);
    picture.Canvas()->FillRect(vcl::TRect(0, 0, 3 + i, 2));
    auto* item = bitmaps->Items(bitmaps->AddItem(nullptr));
    item->SetBitmap(&picture);
    item->SetCompressed(i == 1);
  }
  auto* strings = new TSknStringList(&module);
  strings->SetName("Texts");
  strings->Items(strings->AddItem(nullptr))->Items()->Add("Hallo");
  auto* images = new TSknImageList(&module);
  images->SetName("Icons");
  images->AddItem(nullptr);
  vcl::TMemoryStream form;
  vcl::TWriter(form).WriteRootComponent(&module);
  form.SaveToFile(folder + "/module.form");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::StartQt();
  SknLibraryStartup();
  vcl::RegisterComponentClass<TFuzzModule>("TFuzzModule", "TComponent");
  {  // Making one of each list registers the classes a form may name.
    TFuzzModule owner(nullptr);
    new TSknBitmapList(&owner);
    new TSknStringList(&owner);
    new TSknImageList(&owner);
    new TSknWaveList(&owner);
  }
  if (const char* seeds = std::getenv("KORVANE_FUZZ_SEEDS")) {
    WriteSeed(seeds);
    std::exit(0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return -1;
  vcl::TMemoryStream form;
  form.Write(data, int64_t(size));
  form.SetPosition(0);
  TFuzzModule module(nullptr);
  try {
    vcl::TReader(form).ReadRootComponent(&module);
  } catch (const vcl::Exception&) {
    return 0;
  }
  vcl::TMemoryStream written;
  vcl::TWriter(written).WriteRootComponent(&module);
  written.SetPosition(0);
  TFuzzModule again(nullptr);
  try {
    vcl::TReader(written).ReadRootComponent(&again);
  } catch (const vcl::Exception& e) {
    fuzz::Fail(std::string("a form written back does not read: ") + e.what());
  }
  return 0;
}
