#include "batch/Signals.h"

#include <signal.h>

#include "document/files/AtomicFile.h"

namespace velmora::batch {

namespace {

void OnTerminate(int sig) {
  RemoveTemporaryFiles();
  // Ends the process by the same signal, so the caller sees why it ended.
  signal(sig, SIG_DFL);
  raise(sig);
}

}  // namespace

void InstallSignalHandlers() {
  struct sigaction sa {};
  sa.sa_handler = OnTerminate;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&sa.sa_mask, sig);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

}  // namespace velmora::batch
