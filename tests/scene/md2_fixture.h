// The MD2 files of tests/engine/md2_bytes.h with the current build's model class.
#pragma once

#include "scene/md2_model.h"
#include "tests/engine/md2_bytes.h"
