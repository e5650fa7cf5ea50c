// The older program under the program fixture: its quiet settings and its start into the drawn
// table scene. For the program tests of this folder.
#pragma once

#include <QColor>
#include <QImage>

#include <string>

#include "tests/app/program_fixture.h"

namespace korvane::test {

// No question about slow frames, which a busy machine would bring up.
inline const std::string kOlderQuiet = "[Software\\Korvane\\Default]\nAskLowFrameRate=0\n";

// The table scene is drawn: the view's corner shows the scene's background, not the black of
// the window before the first frame (the splash stands in the middle until then).
inline bool TableSceneShown(const QImage& shot) {
  return !shot.isNull() && qGray(shot.pixel(100, 100)) > 40;
}

// Started in 3D with kOlderQuiet and the extra lines of its section; the probe once the loop runs
// and the first frames are on the screen (a picture named `step`).
inline Probe StartIntoTheTable(Program& older, const std::string& step, const std::string& extra = "") {
  older.WriteSettings(kOlderQuiet + extra);
  EXPECT_TRUE(older.Start()) << older.Output();
  Probe probe = older.WaitPlaying();
  EXPECT_EQ(probe["QuitRequested"], "0") << older.Output();
  EXPECT_EQ(probe["Mode3D"], "1");
  QImage shot;
  EXPECT_TRUE(older.WaitForPicture(step, TableSceneShown, shot)) << "the table scene never showed";
  return probe;
}

}  // namespace korvane::test
