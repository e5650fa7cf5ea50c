/*
 * Joins the piece tables to the engine: the set and kind name a model file, the engine makes a
 * render object from it, and the figure keeps that object's type and index. A new figure passes
 * through AddFigure, CreateFigures and SetupFigureModel; a set switch comes in again at
 * CreateFigures, while a kind change swaps the model on the existing object and then runs
 * SetupFigureModel alone. The functions read the shared CurrentPieceSet as they go, so it must
 * already hold the new set when SwitchPieceSet is called. Freeing goes by what each figure holds,
 * not by the set.
 */
#include "d3d8/piece_sets.h"

#include <memory>
#include <numbers>
#include <string>

#include "d3d8/engine.h"
#include "d3d8/figure.h"
#include "d3d8/game_callbacks.h"
#include "d3d8/game_host.h"
#include "d3d8/game_state.h"
#include "d3d8/md2_object.h"
#include "d3d8/physics.h"
#include "d3d8/piece_tables.h"
#include "d3d8/table_scene.h"
#include "d3d8/xobject.h"

namespace korvane::d3d8 {

namespace {

constexpr float Pi = std::numbers::pi_v<float>;
// The set-9 rook's fly swarm: catalogue effect 20 riding above its head.
constexpr uint8_t FlySwarmEffect = 20;
const D3DXVECTOR3 FlySwarmOffset{0, 0.4f, 0};
// The creatures' material: the instances' default ambient of 1 under the lamps (whose own
// ambient reaches about 1 at full brightness, the device's adds 0.2) saturates every face to the
// plain skin; half of it leaves the side away from the light darker.
const D3DMATERIAL8 CreatureMaterial{{1, 1, 1, 1}, {0.5f, 0.5f, 0.5f, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, 0};

bool EngineReady() { return TheEngine && TheEngine->Initialized; }

TFigur* FigureAt(int32_t Index) {
  return Index >= 0 && std::size_t(Index) < Figures.size() ? Figures[std::size_t(Index)].get() : nullptr;
}

// Uses TheEngine without a test, so it may run only behind SetupFigureModel's EngineReady check. A
// null name gives -1, the same value that stands for no sound there.
int32_t Sound(const char* Name) { return Name ? TheEngine->CreateSound(Name, 0) : -1; }

// Frees a figure's render object and the model it was made of (which the figures of that kind
// share: the first of them frees it, the later deletions find an empty slot).
void FreeRenderObject(TFigur& Figure) {
  TEngine& e = *TheEngine;
  uint8_t kind = FigureModelNone;
  const int32_t index = Figure.GetModel(kind);
  if (index < 0) return;
  // The model is deleted before the instance because its index is read from the instance, which
  // the last call removes.
  if (kind == FigureModelX && IsValidIndex(e.Objects, index))
    e.DeleteObject(KindXFile, e.Objects[std::size_t(index)]->GetModel());
  else if (kind == FigureModelMD2 && IsValidIndex(e.MD2Objects, index))
    e.DeleteObject(KindMD2File, e.MD2Objects[std::size_t(index)]->GetModel());
  e.DeleteObject(kind, index);
}

}  // namespace

bool IsStaticPieceSet() { return CurrentPieceSet < FirstAnimatedSet; }

int32_t AddFigure(uint8_t Kind, int32_t Colour, engine::TPos Cell) {
  if (!EngineReady()) return -1;
  // The figure takes its index from the grown list.
  Figures.emplace_back();
  const int32_t index = int32_t(Figures.size()) - 1;
  // The slot must be filled before CreateFigures runs: that looks the figure up by index and
  // returns early on an empty slot.
  Figures.back() = std::make_unique<TFigur>(Cell, Kind);
  CreateFigures(index, Kind, Colour);
  TFigur& figure = *Figures.back();
  figure.Reset();
  figure.OnArrive = ObjectArrived;
  figure.OnNearTarget = FigureNearTarget;
  // TakeKindModel hands this index to SetupFigureModel, so it must stay equal to the figure's slot
  // in Figures.
  figure.Index = index;
  return index;
}

bool CreateFigures(int32_t Index, uint8_t Kind, int32_t Colour) {
  TFigur* figure = FigureAt(Index);
  if (!figure) return false;
  const D3DXVECTOR3 position = figure->GetPosition();
  const bool white = Colour == 1;
  // White and Black always stand half a turn apart; the creatures are turned a quarter turn
  // against the static models, so White gets pi in set 1 but -pi/2 in set 6.
  const float yaw = IsStaticPieceSet() ? (white ? Pi : 0.0f) : (white ? -Pi / 2 : Pi / 2);
  const D3DXVECTOR3 rotation{0, yaw, 0};
  figure->SetRotation(rotation);

  const std::string model = FigureModelFile(CurrentPieceSet, Kind);
  // Without an engine or a model name (set 0) no object is built, yet the colour and kind below
  // are still recorded and the result is true.
  if (EngineReady() && !model.empty()) {
    if (IsStaticPieceSet()) {
      const float s = FigureLoadScale(CurrentPieceSet, Kind);
      figure->SetModel(FigureModelX, TheEngine->CreateObject(model, position, rotation, {s, s, s},
                                                             white ? 0 : 1, 1));
    } else {
      const int32_t instance = TheEngine->CreateMD2Object(model, FigureSkinFile(CurrentPieceSet, Kind, Colour),
                                                          position, rotation, 1.0f);
      // The instance index can be invalid when creation fails, so the list is tested before the
      // material is set.
      if (IsValidIndex(TheEngine->MD2Objects, instance))
        TheEngine->MD2Objects[std::size_t(instance)]->SetMaterial(CreatureMaterial);
      figure->SetModel(FigureModelMD2, instance);
    }
  }
  figure->SetColor(int8_t(Colour));
  // False leaves the model alone: the object built above already has this kind's model.
  figure->SetKind(Kind, false);
  SetupFigureModel(Index, Kind);
  return true;
}

void SetupFigureModel(int32_t Index, uint8_t Kind) {
  TFigur* figure = FigureAt(Index);
  if (!EngineReady() || !figure) return;
  // These starting values are what a static set ends up with, as CreatureOf gives null there. Its
  // scale stays 1 because the size was already given to CreateObject as the load scale.
  float scale = 1.0f;
  int32_t walk = -1, attack = -1, die = -1;
  uint8_t soundMode = WalkSoundSteps;
  bool attackLoop = false;
  figure->Reset();

  if (const TCreature* creature = CreatureOf(CurrentPieceSet, Kind)) {
    walk = Sound(creature->WalkSound);
    attack = Sound(creature->AttackSound);
    die = Sound(creature->DieSound);
    scale = creature->Scale;
    soundMode = creature->SoundMode;
    attackLoop = creature->AttackLoop;
    if (const TOwnFrames* own = OwnAnimFrames(CurrentPieceSet, Kind)) {
      // The set-9 queen has an entry without frames: she skips the ranges and marks but still
      // takes her animation speed of 8.
      if (own->HasFrames) {
        for (std::size_t i = 0; i < own->States.size(); ++i)
          figure->SetAnimFrames(own->States[i], own->Ranges[i].First, own->Ranges[i].Last);
        figure->StepFrame1 = own->FirstMark;
        figure->StepFrame2 = own->SecondMark;
      }
      figure->SetAnimSpeed(own->AnimSpeed);
    }
    if (CurrentPieceSet == 9 && Kind == FigRook)
      figure->AddAttachment(KindParticleSystem,
                            TheEngine->CreateParticleEffect({0, 0, 0}, FlySwarmEffect, 0, nullptr), true,
                            "p1", FlySwarmOffset);
  }
  figure->WalkSound = walk;
  figure->AttackSound = attack;
  figure->DieSound = die;
  figure->WalkSoundMode = soundMode;
  figure->AttackLoop = attackLoop ? 1 : 0;

  // The animated creatures walk at half the slider's speed.
  const float speed = float(Host().SliderValue(TSlider::pgAnimSpeed));
  figure->SetMoveSpeed(IsStaticPieceSet() ? speed : speed / 2);
  figure->SetScale({scale, scale, scale});
  figure->SetSize(PieceSize);
  figure->SetWireframe(false);
}

bool SwitchPieceSet() {
  if (!EngineReady()) return false;
  // Physics is taken down before any figure loses its object and comes back only after all of them
  // have new ones.
  DestroyPhysics();
  const std::size_t n = Figures.size();
  // Every figure is freed in this pass before the later loop builds any. Figures of a kind share a
  // model, and a repeated deletion must find its slot empty, not refilled by a newly loaded model.
  for (std::size_t i = 0; i < n; ++i) {
    if (!Figures[i]) continue;
    FreeRenderObject(*Figures[i]);
    Figures[i]->DetachModel();
  }
  CreateDecorations();
  // The current kind: a promoted figure stays what it became.
  for (std::size_t i = 0; i < n; ++i)
    if (Figures[i]) CreateFigures(int32_t(i), Figures[i]->GetKind(), Figures[i]->GetColor());
  CreatePhysics();
  return true;
}

int32_t GetFigureModel(uint8_t Kind) {
  if (!EngineReady()) return -1;
  const std::string name = FigureModelFile(CurrentPieceSet, Kind);
  if (name.empty()) return -1;
  return IsStaticPieceSet() ? TheEngine->FindXFile(name) : TheEngine->FindMD2File(name);
}

int32_t GetFigureSkin(int32_t Colour, uint8_t Kind) {
  if (!EngineReady()) return -1;
  const std::string name = FigureSkinFile(CurrentPieceSet, Kind, Colour);
  return name.empty() ? -1 : TheEngine->FindTexture(name);
}

void TakeKindModel(TFigur& Figure, uint8_t Kind) {
  TEngine* e = TheEngine;
  // Whichever index is set tells whether the figure holds an .x object or a creature. The object
  // itself stays and only its model changes.
  if (e && Figure.ObjectIndex >= 0 && IsValidIndex(e->Objects, Figure.ObjectIndex)) {
    const int32_t model = GetFigureModel(Kind);
    if (model >= 0) e->Objects[std::size_t(Figure.ObjectIndex)]->SetModel(model);
  } else if (e && Figure.MD2Index >= 0 && IsValidIndex(e->MD2Objects, Figure.MD2Index)) {
    const int32_t model = GetFigureModel(Kind), skin = GetFigureSkin(Figure.Color, Kind);
    // Changing only one of the two would put one kind's skin on another kind's model.
    if (model >= 0 && skin >= 0) {
      TD3DMD2File& instance = *e->MD2Objects[std::size_t(Figure.MD2Index)];
      instance.SetModel(model);
      instance.SetTexture(skin);
    }
  }
  SetupFigureModel(Figure.Index, Kind);
}

}  // namespace korvane::d3d8
