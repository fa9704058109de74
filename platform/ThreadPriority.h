// The computer that runs the stage also answers the hall's phones: the threads that answer
// them give way to the stage's own, so a rush of check-ins never makes the roll stutter.
#pragma once

namespace tovrani {

// Lowers the priority of the calling thread below the stage's, once per thread (later calls
// cost a flag's test). Nothing happens where the system refuses.
void GiveWayToTheStage();

}  // namespace tovrani
