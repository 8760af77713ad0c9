#pragma once
// What the stream tests play: a constant level while `sounding`, silence otherwise. It counts
// what it renders, tells the thread it renders on, and makes one render late on purpose when
// asked, as a busy machine makes it.

#include <sched.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/audio/AudioStream.h"
#include "platform/audio/Realtime.h"

namespace vornic::test {

class LevelSource final : public audio::RenderSource {
  public:
    bool Render(float* left, float* right, int stride, int frames) override {
        thread.store(audio::CurrentThreadId());
        const float level = sounding.load() ? 0.5f : 0.0f;
        for (int i = 0; i < frames; ++i) left[i * stride] = right[i * stride] = level;
        if (const int late = lateMs.exchange(0); late > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(late));
        renders.fetch_add(1);
        rendered.fetch_add(frames);
        return sounding.load();
    }
    std::atomic<bool> sounding{false};
    std::atomic<int> renders{0};
    std::atomic<long> rendered{0};  // frames
    std::atomic<int> lateMs{0};
    std::atomic<pid_t> thread{0};  // the thread of the last render
};

// Whether this process may run a thread realtime by itself (root, CAP_SYS_NICE, RLIMIT_RTPRIO):
// where it may not, and no RealtimeKit answers, the render threads run as usual.
inline bool MayRunRealtime() {
    bool may = false;
    std::thread([&] {
        sched_param param{};
        param.sched_priority = 1;
        may = sched_setscheduler(0, SCHED_FIFO, &param) == 0;
    }).join();
    return may;
}

// Whether the thread runs realtime (FIFO or round robin).
inline bool RunsRealtime(pid_t thread) {
    const int policy = sched_getscheduler(thread) & ~SCHED_RESET_ON_FORK;
    return policy == SCHED_FIFO || policy == SCHED_RR;
}

}  // namespace vornic::test
