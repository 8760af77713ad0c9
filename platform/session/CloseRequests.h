#pragma once
// Every way the system asks the program to stop, turned into one signal on the UI thread:
// SIGTERM, SIGINT and SIGHUP (through a self-pipe, since a signal handler may do next to
// nothing) and the desktop session's request to commit data before it ends. The receiver
// closes the main window, so the settings are saved and no note is left sounding.

#include <QObject>
#include <initializer_list>

class QSessionManager;
class QSocketNotifier;

namespace vornic::session {

class CloseRequests : public QObject {
    Q_OBJECT
  public:
    // Installs the handlers of the three signals (once per process; a second object takes
    // them over) and listens to the session manager of the running QGuiApplication, if any.
    explicit CloseRequests(QObject* parent = nullptr);
    ~CloseRequests() override;
    CloseRequests(const CloseRequests&) = delete;
    CloseRequests& operator=(const CloseRequests&) = delete;

    // The signals turned into close requests.
    static constexpr std::initializer_list<int> kSignals = {15 /*SIGTERM*/, 2 /*SIGINT*/,
                                                            1 /*SIGHUP*/};

  signals:
    // A request to close, delivered on the thread of the windows. `source` is the signal
    // number, or 0 for the end of the desktop session.
    void CloseRequested(int source);

  private:
    void OnPipeReadable();
    void OnCommitData(QSessionManager& manager);

    int readFd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    bool closing_ = false;
};

}  // namespace vornic::session
