#include "d3d8/game_callbacks.h"

namespace korvane::d3d8 {

TDragEvent DragFigureRoutine = nullptr;
int32_t LowFrameRateCount = 0;

bool CameraCommand(uint8_t) { return false; }
void RedoDrag() {}
void CameraMovedCallback(TEngine*) {}
void CameraTurnedCallback(D3DXVECTOR3&) {}
void MirrorPassCallback(uint8_t) {}
void ObjectArrived(uint8_t, int32_t, TPos&) {}
void FigureNearTarget(uint8_t, int32_t, TPos&) {}
void ClearFigures(TEngine*) {}
void LowFrameRate(float) {}
void SetTableVisible(bool) {}

}  // namespace korvane::d3d8
