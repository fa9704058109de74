#include "platform/ThreadPriority.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace tovrani {

void GiveWayToTheStage() {
  thread_local bool lowered = false;
  if (lowered) return;
  lowered = true;
#ifdef _WIN32
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
#else
  // On Linux a thread has a nice value of its own, set through its thread id: ten steps below
  // the stage's (the thread was made with the stage's).
  const id_t thread = static_cast<id_t>(syscall(SYS_gettid));
  const int now = getpriority(PRIO_PROCESS, thread);
  setpriority(PRIO_PROCESS, thread, now + 10 > 19 ? 19 : now + 10);
#endif
}

}  // namespace tovrani
