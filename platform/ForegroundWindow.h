// Bringing a window of ours back to the front, with the keyboard, while another program's
// window holds them: the stage does this when a window pops up during the show. The Windows
// form works round the system's foreground lock; elsewhere Qt's own activation is all there is.
#pragma once

class QWidget;

namespace tovrani {

// Gives `window` the keyboard and puts it above every other window. On Windows, where Qt's
// activation alone only flashes the task bar while another program is in front, this shares
// that program's input state for the moment of the switch, and looks again a few times in the
// next half second in case the other program finishes its own activation after ours.
void TakeForeground(QWidget& window);

}  // namespace tovrani
