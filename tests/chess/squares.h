// Squares of the board as the 10 x 12 board numbers them (a1 is 21), from a file and rank or
// from a name ("e4").
#pragma once

#include <cstdint>

constexpr int32_t SquareAt(char file, int rank) { return 21 + (file - 'a') + 10 * (rank - 1); }

inline int SquareNamed(const char* name) { return 21 + (name[0] - 'a') + 10 * (name[1] - '1'); }
