// scene-viewer: a form whose panel shows a scene through the 3D engine, with the orbit camera
// on the engine's keys (arrows, A / Y, Page Up / Down), the mouse (right button held: look; with
// the left one too: up and down) and the wheel; the frame rate in the title.
// `--shot FILE.png [--frames N] [--scene NAME]` renders N frames (default 60) of the named scene
// at 800 x 600, saves the last one and exits.
#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <string>

#include "engine/engine.h"
#include "platform/vcl/vcl.h"

using namespace korvane;
using namespace korvane::d3d9;
using namespace korvane::engine;

namespace {

// The scenes the viewer can build; each later part of the engine adds its own.
struct SceneEntry {
  const char* name;
  void (*build)(TEngine& engine);
};

void BuildEmpty(TEngine& engine) {
  engine.BackgroundColor = 0xFF203048;
  const D3DXVECTOR3 centre(0, 0, 0);
  engine.SetCameraMode(1, &centre, -1, KindNone);
  engine.SetCameraEye(D3DXVECTOR3(0, 4, -8));
  engine.CameraOrbitCommand(0);
}

const SceneEntry kScenes[] = {
    {"empty", &BuildEmpty},
};

const SceneEntry* FindScene(const std::string& name) {
  for (const SceneEntry& s : kScenes)
    if (name == s.name) return &s;
  return nullptr;
}

class ViewerForm : public vcl::TForm {
 public:
  explicit ViewerForm(vcl::TComponent* owner) : vcl::TForm(owner) {
    SetCaption("Scene viewer");
    SetBounds(60, 60, 800, 600);
    SetClientWidth(800);
    SetClientHeight(600);
    panel_ = new vcl::TPanel(this);
    panel_->SetParent(this);
    panel_->SetBevelOuter(vcl::bvNone);
    panel_->SetAlign(vcl::alClient);
    panel_->OnResize = [](vcl::TObject*) {
      if (TheEngine && TheEngine->Initialized) TheEngine->Resize();
    };
    OnClose = [](vcl::TObject*, vcl::TCloseAction&) { vcl::Application->Terminate(); };
  }

  vcl::TPanel* Panel() const { return panel_; }

 private:
  vcl::TPanel* panel_ = nullptr;
};

bool SaveShot(IDirect3DDevice9* device, const std::string& path) {
  IDirect3DSurface9 *back = nullptr, *copy = nullptr;
  if (FAILED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back))) return false;
  D3DSURFACE_DESC d{};
  back->GetDesc(&d);
  bool ok = SUCCEEDED(device->CreateOffscreenPlainSurface(d.Width, d.Height, d.Format,
                                                           D3DPOOL_SYSTEMMEM, &copy, nullptr)) &&
            SUCCEEDED(device->GetRenderTargetData(back, copy));
  D3DLOCKED_RECT lr{};
  if (ok && SUCCEEDED(copy->LockRect(&lr, nullptr, D3DLOCK_READONLY))) {
    QImage image(static_cast<const uchar*>(lr.pBits), int(d.Width), int(d.Height), lr.Pitch,
                 QImage::Format_RGB32);
    ok = image.copy().save(QString::fromStdString(path));
    copy->UnlockRect();
  } else {
    ok = false;
  }
  if (copy) copy->Release();
  back->Release();
  return ok;
}

int Usage() {
  std::fprintf(stderr, "usage: scene-viewer [--shot FILE.png] [--frames N] [--scene NAME]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // llvmpipe maps and unmaps large buffers on every draw unless glibc keeps them.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);

  std::string shot, sceneName = "empty";
  int frames = 60;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return Usage();
    if (arg == "--shot") shot = argv[++i];
    else if (arg == "--frames") frames = std::atoi(argv[++i]);
    else if (arg == "--scene") sceneName = argv[++i];
    else return Usage();
  }
  const SceneEntry* scene = FindScene(sceneName);
  if (!scene || frames < 1) {
    std::fprintf(stderr, "scene-viewer: unknown scene \"%s\" (known:", sceneName.c_str());
    for (const SceneEntry& s : kScenes) std::fprintf(stderr, " %s", s.name);
    std::fprintf(stderr, ")\n");
    return 2;
  }

  vcl::Application->Initialize(argc, argv);
  CheckStartup();
  auto* form = vcl::Application->CreateForm<ViewerForm>();
  form->Show();
  vcl::Application->ProcessMessages();

  TheEngine = new TEngine;
  TheEngine->Init(form->Panel());
  if (!TheEngine->Initialized) {
    std::fprintf(stderr, "scene-viewer: 3D mode not available (is there a display?)\n");
    delete TheEngine;
    return 1;
  }
  scene->build(*TheEngine);

  int status = 0;
  if (!shot.empty()) {
    for (int i = 0; i < frames; ++i) {
      vcl::Application->ProcessMessages();
      TheEngine->Render();
    }
    if (!SaveShot(TheEngine->Device, shot)) {
      std::fprintf(stderr, "scene-viewer: could not save %s\n", shot.c_str());
      status = 1;
    }
  } else {
    double lastTitle = 0;
    while (!vcl::Application->Terminated()) {
      vcl::Application->ProcessMessages();
      TheEngine->Render();
      if (TheEngine->TotalTime - lastTitle > 0.5) {
        lastTitle = TheEngine->TotalTime;
        char title[96];
        std::snprintf(title, sizeof title, "Scene viewer - %s - %.0f fps", scene->name, TheEngine->FPS);
        form->SetCaption(title);
      }
    }
  }
  TheEngine->Cleanup();
  delete TheEngine;
  delete form;
  // Qt's application object cannot be torn down after an OpenGL window lived (it crashes in
  // its destructor), so the program leaves without running the static destructors.
  std::fflush(nullptr);
  std::_Exit(status);
}
