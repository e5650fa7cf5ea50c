// The system pictures of dialogs that the platform layer loads as resources (Resources/): the
// four message-box icons and the classic check-box and radio-button cells.
#pragma once

#include <filesystem>

namespace korvane::assetgen {

// "SYSICON32513.bmp" (hand), "SYSICON32514.bmp" (question), "SYSICON32515.bmp" (exclamation),
// "SYSICON32516.bmp" (asterisk): 32 x 32 on clFuchsia, the transparent colour.
// "CHECKCELLS.bmp": twelve 13 x 13 cells in a row, each set of six being unchecked, checked and
// three-state checked, each normal then inactive; the first set sunken, the second flat.
constexpr int kCheckCellSize = 13, kCheckCells = 12;
// "RADIOCELLS.bmp": eight 13 x 13 cells in a row: normal, inactive, checked, checked and
// inactive, first sunken then flat; round marks on clFuchsia, which the copy leaves out.
constexpr int kRadioCellSize = 13, kRadioCells = 8;
void WriteDialogPictures(const std::filesystem::path& root);

}  // namespace korvane::assetgen
