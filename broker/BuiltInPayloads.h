// The payloads embedded in this executable at build time (generated per executable).
#pragma once

#include "broker/Payloads.h"

namespace np::broker {

const TEmbeddedPayloads& BuiltInPayloads();

}  // namespace np::broker
