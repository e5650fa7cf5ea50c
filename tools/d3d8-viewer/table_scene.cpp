/*
 * Runs the full table scene from a set of option values, the way an options panel would. The combo
 * and button values live in the shared default host; BuildTable resets them, picks the starting
 * choices and then has the scene created. Each key changes an option or a shared flag, calls the
 * routine that carries it out, and ends in Report, which prints the resulting state. FinishTable
 * empties the global lists the scene filled.
 */
#include "tools/d3d8-viewer/table_scene.h"

#include <cstdio>

#include "d3d8/board_design.h"
#include "d3d8/design_tables.h"
#include "d3d8/figure.h"
#include "d3d8/game_host.h"
#include "d3d8/game_state.h"
#include "d3d8/physics.h"
#include "d3d8/scene_services.h"
#include "d3d8/table_scene.h"

namespace korvane::viewer {

namespace {

d3d8::TDefaultHost& Options() { return d3d8::DefaultHost(); }

// Returns a reference into the host's array, so callers use it both to read and to assign an
// option.
int32_t& Combo(d3d8::TCombo c) { return Options().combos[std::size_t(c)]; }
bool& Button(d3d8::TButton b) { return Options().buttons[std::size_t(b)]; }

void Report() {
  using d3d8::TButton;
  using d3d8::TCombo;
  // Entry 0 of this combo means no table, so skin names are looked up one lower: value 1 prints
  // TableSkinItems[0]. The board and material combos count from 0 without such an entry.
  const int32_t table = Combo(TCombo::cbDarstellungTisch);
  std::printf("d3d8-viewer: set %d, table \"%s\", board \"%s\", material \"%s\", mirrors board %s table %s, %s lamp, "
              "shadows %s, reflections %s\n",
              int(d3d8::CurrentPieceSet), table > 0 ? d3d8::TableSkinItems[std::size_t(table - 1)] : "<none>",
              d3d8::BoardSkinItems[std::size_t(Combo(TCombo::cbDarstellungBrett))],
              d3d8::PieceMaterialItems[std::size_t(Combo(TCombo::cbDarstellungFigurenTex))],
              Button(TButton::btMirrorBrett) ? "on" : "off", Button(TButton::btMirrorTisch) ? "on" : "off",
              Button(TButton::btLampeSide) ? "side" : "top", d3d8::TheEngine->ShadowsOn ? "on" : "off",
              d3d8::ReflectionsOn ? "on" : "off");
}

void ApplyDesign() {
  using d3d8::TCombo;
  // The table choice is shifted by one here too, turning combo value 0 into -1, no table.
  d3d8::ApplyBoardDesign(int16_t(Combo(TCombo::cbDarstellungBrett)), int16_t(Combo(TCombo::cbDarstellungFiguren)),
                         int16_t(Combo(TCombo::cbDarstellungFigurenTex)),
                         int16_t(Combo(TCombo::cbDarstellungTisch) - 1));
}

// Four figures of each colour beside the board: a pawn, a knight, a bishop and a rook.
void CaptureSome() {
  for (int32_t colour : {1, -1}) {
    // The cells are those of the start position: colour 1 has pawns on row 7 and pieces on row 8,
    // colour -1 on rows 2 and 1.
    const int32_t pawnRow = colour == 1 ? 7 : 2, backRow = colour == 1 ? 8 : 1;
    for (d3d8::TPos cell : {d3d8::TPos{3, pawnRow}, d3d8::TPos{6, pawnRow}, d3d8::TPos{1, backRow},
                            d3d8::TPos{2, backRow}, d3d8::TPos{0, backRow}})
      d3d8::CaptureFigureAt(cell);
  }
}

}  // namespace

void BuildTable(d3d8::TEngine& engine) {
  using d3d8::TButton;
  using d3d8::TCombo;
  d3d8::FillDesignTables();
  d3d8::TDefaultHost& host = Options();
  // Assigning a fresh host puts every option back to its default, so nothing set earlier carries
  // over; the chosen values must therefore follow this line, and they precede the creation of the
  // scene.
  host = d3d8::TDefaultHost();
  Combo(TCombo::cbDarstellungTisch) = 1;  // "Classic"
  Combo(TCombo::cbDarstellungBrett) = 0;
  Combo(TCombo::cbDarstellungFiguren) = 0;
  Combo(TCombo::cbDarstellungFigurenTex) = 0;
  Button(TButton::btMirrorTisch) = false;
  Button(TButton::btLampeSide) = false;
  Button(TButton::btSchatten) = false;
  // A failure is only reported; the background and the printed state still follow.
  if (!d3d8::CreateGameObjects()) std::fprintf(stderr, "d3d8-viewer: the table scene was not built\n");
  engine.BackgroundColor = 0xFF000000;
  Report();
}

void KeyTable(d3d8::TEngine& engine, unsigned key) {
  using d3d8::TButton;
  using d3d8::TCombo;
  const auto step = [](TCombo c, int32_t count) { Combo(c) = (Combo(c) + 1) % count; };
  if (key >= '1' && key <= '9') {
    Combo(TCombo::cbDarstellungFiguren) = int32_t(key - '1');
    ApplyDesign();
  } else if (key == 'T' || key == 't') {
    // One more than the number of skins, for the entry without a table: with three skins the value
    // runs 0, 1, 2, 3 and back to 0.
    step(TCombo::cbDarstellungTisch, int32_t(d3d8::TableSkinItems.size()) + 1);
    ApplyDesign();
  } else if (key == 'B' || key == 'b') {
    step(TCombo::cbDarstellungBrett, int32_t(d3d8::BoardSkinItems.size()));
    ApplyDesign();
  } else if (key == 'M' || key == 'm') {
    step(TCombo::cbDarstellungFigurenTex, d3d8::PieceMaterialCount);
    ApplyDesign();
  } else if (key == 'F' || key == 'f' || key == 'G' || key == 'g') {
    // Must stay a reference, or the negation would change a copy and UpdateBoardMirror would find
    // the old option.
    bool& b = Button(key == 'F' || key == 'f' ? TButton::btMirrorBrett : TButton::btMirrorTisch);
    b = !b;
    d3d8::UpdateBoardMirror();
  } else if (key == 'L' || key == 'l') {
    const bool side = !Button(TButton::btLampeSide);
    // The two lamp buttons exclude each other, so both are written before the lighting is applied.
    Button(TButton::btLampeSide) = side;
    Button(TButton::btLampeTop) = !side;
    d3d8::ApplyLighting();
  } else if (key == 'S' || key == 's') {
    engine.ShadowsOn = engine.ShadowsOn ? 0 : 1;
    // Taken from the engine's flag rather than toggled separately, so button and shadows cannot
    // drift apart.
    Button(TButton::btSchatten) = engine.ShadowsOn != 0;
  } else if (key == 'R' || key == 'r') {
    d3d8::ReflectionsOn = d3d8::ReflectionsOn ? 0 : 1;
    Button(TButton::btReflexion) = d3d8::ReflectionsOn != 0;
    d3d8::AppliedMaterial = -1;  // the material again, in the other light
    ApplyDesign();
  } else if (key == 'C' || key == 'c') {
    CaptureSome();
  } else {
    return;
  }
  Report();
}

void FinishTable(d3d8::TEngine&) {
  d3d8::DestroyPhysics();
  d3d8::Figures.clear();
  d3d8::Decorations.clear();
  // Marks the scene as no longer standing once its figures and decorations are gone.
  d3d8::SceneReady = 0;
}

}  // namespace korvane::viewer
