// The skin window toolkit: everything a window of the program needs.
#pragma once
#include "toolkit/ui_types.h"
#include "toolkit/control.h"
#include "toolkit/containers.h"
#include "toolkit/controls.h"
#include "toolkit/input_controls.h"
#include "toolkit/list.h"
#include "toolkit/paint_manager.h"
#include "toolkit/dialog_builder.h"
#include "toolkit/window_impl_base.h"
#include "toolkit/menu.h"
#include "toolkit/dib.h"
