#pragma once
// Realtime scheduling for the threads that feed the sound server: a render thread at normal
// priority waits behind every busy process of the machine and the sound runs dry (a gap). A
// thread asks once, before or while it plays: directly where the process may (root,
// CAP_SYS_NICE, an RLIMIT_RTPRIO that allows it), otherwise from RealtimeKit over the system
// bus, as a desktop grants it to ordinary users.

#include <sys/types.h>

#include <string>

namespace vornic::audio {

// The priority asked for: FluidSynth's own drivers take the same. RealtimeKit grants at most
// its own ceiling (20 on Debian) and lowers the request to that.
inline constexpr int kRenderPriority = 60;

struct RealtimeGrant {
    bool granted = false;
    int priority = 0;  // SCHED_FIFO priority granted
    // How it was granted ("directly", "through RealtimeKit"), or why not, in words.
    std::string how;
};

// Makes thread `thread` of this process (a kernel thread id, gettid()) run SCHED_FIFO at
// `priority`, reset on fork. Blocks while the bus answers (at most about two seconds): call it
// from a thread that does not render, or from the render thread before it renders. `direct`
// false skips the direct way (tests of the bus's way, which root would never take).
RealtimeGrant MakeRealtime(pid_t thread, int priority = kRenderPriority, bool direct = true);

// The calling thread's kernel id.
pid_t CurrentThreadId();

// Asks for realtime scheduling for `thread` and says how it went in one line of the
// synthesizer's log (a refusal once per process, as a warning: the sound may have gaps).
void RequestRealtime(pid_t thread, const char* what);

}  // namespace vornic::audio
