// What a grip's hover, hot-grip and right-click functions answer. The numbers are their own: some of
// them are also kit result codes with other meanings, so they never travel as OdResult.
#pragma once

enum class GripOpResult : int {
    eGripOpOk = 0,
    eGripOpFailure = 315,           // nothing was done; the move or click is not handled
    eGripOpGripHotToWarm = 317,     // the grip goes back to warm
    eGripOpGetNewGripPoints = 318,  // the grip becomes hot and its entity's grips are asked for again
};
