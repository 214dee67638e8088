#pragma once
// Everything a form's source needs: the application, forms, message boxes
// and the standard controls.

#include "platform/vcl/application.h"
#include "platform/vcl/buttons.h"
#include "platform/vcl/colors.h"
#include "platform/vcl/core/component_loader.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/edit.h"
#include "platform/vcl/font.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/label.h"
#include "platform/vcl/panels.h"
#include "platform/vcl/timer.h"
