// One user's hold on an entity's highlight; the class lives beside the highlight manager.
#pragma once

#include "kithost/CadEntityHighlightAuto.h"
