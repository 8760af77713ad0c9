#include "platform/session/CloseRequests.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <atomic>
#include <cerrno>

namespace vornic::session {

namespace {

// The write end the signal handler uses; -1 while no object listens.
std::atomic<int> gWriteFd{-1};

extern "C" void OnSignal(int sig) {
    const int saved = errno;
    const int fd = gWriteFd.load(std::memory_order_relaxed);
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(sig);
        // A full pipe already holds a pending request; losing this byte loses nothing.
        [[maybe_unused]] ssize_t n = ::write(fd, &byte, 1);
    }
    errno = saved;
}

}  // namespace

CloseRequests::CloseRequests(QObject* parent) : QObject(parent) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        readFd_ = fds[0];
        const int old = gWriteFd.exchange(fds[1]);
        if (old >= 0) ::close(old);
        notifier_ = new QSocketNotifier(readFd_, QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, &CloseRequests::OnPipeReadable);

        struct sigaction action {};
        action.sa_handler = &OnSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (int sig : kSignals) ::sigaction(sig, &action, nullptr);
    }
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::commitDataRequest, this, &CloseRequests::OnCommitData,
                Qt::DirectConnection);
    }
}

CloseRequests::~CloseRequests() {
    if (readFd_ < 0) return;
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int sig : kSignals) ::sigaction(sig, &action, nullptr);
    const int fd = gWriteFd.exchange(-1);
    if (fd >= 0) ::close(fd);
    ::close(readFd_);
}

void CloseRequests::OnPipeReadable() {
    unsigned char bytes[64];
    ssize_t n;
    int last = 0;
    while ((n = ::read(readFd_, bytes, sizeof bytes)) > 0) last = bytes[n - 1];
    if (last != 0 && !closing_) {
        closing_ = true;  // one shut-down, however many signals arrive
        emit CloseRequested(last);
        closing_ = false;
    }
}

void CloseRequests::OnCommitData(QSessionManager&) {
    // The session is ending: save now, while the session manager still waits for us.
    if (closing_) return;
    closing_ = true;
    emit CloseRequested(0);
    closing_ = false;
}

}  // namespace vornic::session
