#pragma once
// The data-aware controls: data sources, the grid, the navigator and the
// field controls.

#include "platform/vcl/data/data_source.h"
#include "platform/vcl/data/db_edits.h"
#include "platform/vcl/data/db_grid.h"
#include "platform/vcl/data/db_navigator.h"
