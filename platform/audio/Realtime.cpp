/*
 * Gives one thread SCHED_FIFO scheduling, first through the kernel directly and, where that fails
 * or is skipped, through RealtimeKit on the system bus. RequestRealtime runs MakeRealtime with its
 * defaults and logs the outcome. The bus path has a fixed order: read the priority ceiling, lower
 * the process's RLIMIT_RTTIME, then ask for the thread. A failure at one of these steps ends the
 * attempt and comes back as words in the grant, not as an exception.
 */
#include "platform/audio/Realtime.h"

#include <errno.h>
#include <sched.h>
#include <sys/resource.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>

#include "platform/logging/Log.h"

namespace vornic::audio {

namespace {

constexpr const char* kRtkitName = "org.freedesktop.RealtimeKit1";
constexpr const char* kRtkitPath = "/org/freedesktop/RealtimeKit1";
// How long the bus may take to answer: a desktop's answers in milliseconds; a bus that does
// not answer must not hold the synthesizer's start for long.
constexpr uint64_t kBusTimeoutUsec = 2'000'000;

bool SetFifo(pid_t thread, int priority) {
    sched_param param{};
    param.sched_priority = priority;
    // With the reset flag, threads and processes that this thread creates later start with normal
    // scheduling instead of inheriting realtime.
    return sched_setscheduler(thread, SCHED_FIFO | SCHED_RESET_ON_FORK, &param) == 0;
}

struct BusDeleter {
    void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};

// `r` is a negative errno, used when the bus gave no message of its own. The text is copied into
// the result, so callers can free `error` afterwards, but not before.
std::string BusError(const sd_bus_error& error, int r) {
    if (sd_bus_error_is_set(&error) && error.message) return error.message;
    return std::strerror(-r);
}

// RealtimeKit lends realtime only to a process whose threads cannot run away with the
// processor: RLIMIT_RTTIME (the processor time a realtime thread may take without blocking)
// must be at most its own limit.
bool LimitRealtimeTime(sd_bus* bus, std::string& why) {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    int64_t most = 0;
    int r = sd_bus_get_property_trivial(bus, kRtkitName, kRtkitPath, kRtkitName, "RTTimeUSecMax",
                                        &error, 'x', &most);
    if (r < 0) {
        why = "RealtimeKit: " + BusError(error, r);
        sd_bus_error_free(&error);
        return false;
    }
    rlimit limit{};
    // If the limit can't be read, infinity stands in for it, so the minimum below picks
    // RealtimeKit's value.
    if (getrlimit(RLIMIT_RTTIME, &limit) != 0) limit.rlim_max = RLIM_INFINITY;
    const rlim_t want = std::min<rlim_t>(limit.rlim_max, static_cast<rlim_t>(most));
    // This binds the whole process, and without privilege a lowered hard limit can't be raised
    // again. The minimum therefore keeps a hard limit that is already lower: with 100000 set and
    // 200000 allowed, both limits become 100000.
    limit.rlim_cur = limit.rlim_max = want;
    if (setrlimit(RLIMIT_RTTIME, &limit) != 0) {
        why =
            std::string("RealtimeKit: RLIMIT_RTTIME cannot be set (") + std::strerror(errno) + ")";
        return false;
    }
    return true;
}

RealtimeGrant AskRealtimeKit(pid_t thread, int priority) {
    RealtimeGrant grant;
    sd_bus* raw = nullptr;
    int r = sd_bus_open_system(&raw);
    if (r < 0) {
        grant.how = std::string("no system bus for RealtimeKit (") + std::strerror(-r) + ")";
        return grant;
    }
    std::unique_ptr<sd_bus, BusDeleter> bus(raw);
    sd_bus_set_method_call_timeout(bus.get(), kBusTimeoutUsec);
    sd_bus_error error = SD_BUS_ERROR_NULL;
    int32_t ceiling = 0;
    r = sd_bus_get_property_trivial(bus.get(), kRtkitName, kRtkitPath, kRtkitName,
                                    "MaxRealtimePriority", &error, 'i', &ceiling);
    if (r < 0) {
        grant.how = "RealtimeKit: " + BusError(error, r);
        sd_bus_error_free(&error);
        return grant;
    }
    if (!LimitRealtimeTime(bus.get(), grant.how)) return grant;
    // The inner max keeps the upper bound at 1 or more, as std::clamp needs. A request of 60 under
    // a ceiling of 20 becomes 20; under a ceiling of 0 it becomes 1.
    const int asked = std::clamp(priority, 1, std::max(1, static_cast<int>(ceiling)));
    // The arguments are variadic, so the casts must match "ttu": two 64-bit unsigned values, then
    // a 32-bit one.
    r = sd_bus_call_method(bus.get(), kRtkitName, kRtkitPath, kRtkitName,
                           "MakeThreadRealtimeWithPID", &error, nullptr, "ttu",
                           static_cast<uint64_t>(getpid()), static_cast<uint64_t>(thread),
                           static_cast<uint32_t>(asked));
    if (r < 0) {
        grant.how = "RealtimeKit: " + BusError(error, r);
        sd_bus_error_free(&error);
        return grant;
    }
    grant.granted = true;
    grant.priority = asked;
    grant.how = "through RealtimeKit";
    return grant;
}

}  // namespace

pid_t CurrentThreadId() {
    return gettid();
}

RealtimeGrant MakeRealtime(pid_t thread, int priority, bool direct) {
    if (direct) {
        const int top = sched_get_priority_max(SCHED_FIFO);
        // If the maximum can't be read (-1), the request itself serves as the upper bound.
        const int asked = std::clamp(priority, 1, top > 0 ? top : priority);
        if (SetFifo(thread, asked)) return {true, asked, "directly"};
    }
    RealtimeGrant grant = AskRealtimeKit(thread, priority);
    if (!grant.granted && direct) grant.how = "not permitted; " + grant.how;
    return grant;
}

void RequestRealtime(pid_t thread, const char* what) {
    // Swapped only on a refusal, so grants don't use up the one warning, and of several threads
    // refused at once just one logs it.
    static std::atomic<bool> refusedOnce{false};
    const RealtimeGrant grant = MakeRealtime(thread);
    if (grant.granted) {
        qCInfo(lcSynth, "%s runs at realtime priority %d (%s)", what, grant.priority,
               grant.how.c_str());
    } else if (!refusedOnce.exchange(true)) {
        qCWarning(lcSynth,
                  "%s got no realtime priority (%s): on a busy machine the sound may have gaps",
                  what, grant.how.c_str());
    }
}

}  // namespace vornic::audio
