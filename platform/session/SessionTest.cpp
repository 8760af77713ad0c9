/*
 * Checks that stop signals become close requests on the event loop, and that web addresses, and
 * nothing else, are handed to an outside opener program. The signal tests raise real signals in
 * the test process, so a CloseRequests object must exist before the first one, and the loop must
 * be pumped before a request can arrive. The opener tests run small shell scripts in place of a
 * browser launcher and judge by the file a script writes or by the captured log lines.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "platform/session/CloseRequests.h"
#include "platform/session/UrlOpener.h"
#include "tests/support/LogCapture.h"
#include "tests/support/QtApp.h"

namespace vornic::session {
namespace {

// Runs the event loop until `done` or a few seconds have passed.
template <class F>
bool PumpUntil(F done) {
    // The limit turns a request that never comes into a failed test instead of a hang.
    QDeadlineTimer deadline(5000);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    // Asked once more, so a condition met in the very last round still counts.
    return done();
}

TEST(CloseRequests, EachStopSignalBecomesOneRequestOnTheEventLoop) {
    test::App();
    // Must come before the first raise: by default each of these signals would end the test
    // program.
    CloseRequests requests;
    std::vector<int> got;
    QObject::connect(&requests, &CloseRequests::CloseRequested, [&](int s) { got.push_back(s); });
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        got.clear();
        ASSERT_EQ(::raise(sig), 0);
        // Nothing runs inside the signal handler: the request waits for the event loop.
        EXPECT_TRUE(got.empty());
        // raise returns after the handler has run, so the byte is already in the pipe and only the
        // loop is still needed.
        ASSERT_TRUE(PumpUntil([&] { return !got.empty(); })) << "signal " << sig;
        EXPECT_EQ(got, std::vector<int>{sig});
    }
}

TEST(CloseRequests, SignalsArrivingTogetherGiveOneRequest) {
    test::App();
    CloseRequests requests;
    int count = 0;
    QObject::connect(&requests, &CloseRequests::CloseRequested, [&](int) { ++count; });
    ::raise(SIGTERM);
    ::raise(SIGTERM);
    ::raise(SIGHUP);
    // The three signals left the bytes 15, 15 and 1 in the pipe. The first wake-up reads them all
    // and emits once, for the last.
    PumpUntil([&] { return count > 0; });
    // Another round, so that a second request, if there were one, would be counted too.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    EXPECT_EQ(count, 1);
}

TEST(CloseRequests, AfterDestructionTheSignalsHaveTheirDefaultsBack) {
    test::App();
    { CloseRequests requests; }
    struct sigaction now {};
    for (int sig : CloseRequests::kSignals) {
        // With no new action given, sigaction only reports the current one.
        ASSERT_EQ(::sigaction(sig, nullptr, &now), 0);
        EXPECT_EQ(now.sa_handler, SIG_DFL) << sig;
    }
}

TEST(UrlOpener, OnlyWellFormedWebAddressesAreAccepted) {
    struct Case {
        const char* address;
        bool web;
    } cases[] = {
        {"https://example.org/vornic", true},
        {"http://example.org", true},
        {"HTTPS://EXAMPLE.ORG/", true},
        {"https://example.org/a?b=c&d=e#f", true},
        {"", false},
        {"example.org", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.org/", false},
        {"https://", false},
        {"https:///path-only", false},
        {" https://example.org", false},
        {"https://example.org/\n", false},
        {"-https://example.org", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsWebAddress(QString::fromUtf8(c.address)), c.web) << c.address;
    }
}

// An opener that writes its arguments, one per line, into a file.
class RecordingOpener : public ::testing::Test {
  protected:
    void SetUp() override {
        test::App();
        ASSERT_TRUE(dir_.isValid());
        script_ = dir_.filePath("opener");
        record_ = dir_.filePath("args");
        QFile f(script_);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The script writes to a temporary name and then renames it, so the record appears
        // complete. Recorded() waits only for the file to exist and would otherwise risk reading
        // half of it.
        f.write(
            "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.tmp\"\n"
            "mv \"$0.tmp\" \"" +
            record_.toUtf8() + "\"\n");
        // Closed before it is run: Linux refuses to execute a file still open for writing.
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QStringList Recorded() {
        QElapsedTimer t;
        t.start();
        while (!QFile::exists(record_) && t.elapsed() < 5000) QThread::msleep(20);
        QFile f(record_);
        if (!f.open(QIODevice::ReadOnly)) return {};
        // The last line also ends in a line break; skipping empty parts drops the empty entry
        // after it, so "a\n" gives one argument.
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    QTemporaryDir dir_;
    QString script_, record_;
};

TEST_F(RecordingOpener, AWebAddressReachesTheOpenerAsItsOneArgument) {
    // Shell syntax in the address stays text: no shell ever sees it.
    const QString address = "https://example.org/a;touch$IFS'pwned';&x=$(touch$IFS'pwned')";
    ASSERT_TRUE(UrlOpener(script_).Open(address));
    const QStringList args = Recorded();
    ASSERT_EQ(args.size(), 1);
    // Only the start is compared, which leaves open how the characters after it are encoded.
    EXPECT_TRUE(args[0].startsWith("https://example.org/a;touch")) << args[0].toStdString();
    // A relative path, because touch would have created the file in the working directory.
    EXPECT_FALSE(QFile::exists("pwned"));
}

TEST_F(RecordingOpener, OtherAddressesAreNotPassedOn) {
    test::LogCapture log;
    EXPECT_FALSE(UrlOpener(script_).Open("file:///etc/passwd"));
    EXPECT_FALSE(UrlOpener(script_).Open("start calc"));
    // Nothing can be waited for when nothing should happen, so a wrongly started opener gets a
    // moment to write its record.
    QThread::msleep(200);
    EXPECT_FALSE(QFile::exists(record_));
    EXPECT_EQ(log.Warnings("vornic.hosting", "is not an http or https address"), 2);
}

// The openers still running, as children of the application.
int RunningOpeners() {
    // A finished process object waiting in deleteLater is still a child of the application, and
    // processEvents called directly may leave it there. Delivering the deferred deletions first
    // keeps it out of the count.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return static_cast<int>(qApp->findChildren<QProcess*>().size());
}

// An opener that is missing, or that ends with a failure (xdg-open without a browser ends with
// status 3 or 4), leaves one line naming the address and what happened; one that opens the
// page leaves none.
TEST(UrlOpener, AFailureToOpenLeavesOneLine) {
    test::App();
    QTemporaryDir dir;
    const auto script = [&dir](const char* name, const QByteArray& body) {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("#!/bin/sh\n" + body + "\n");
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return path;
    };
    struct Case {
        QString opener;
        // What Open returns: false only when the program cannot be started. A script that fails
        // later did start, so its failure shows in the log alone.
        bool started;
        const char* line;  // nullptr: no line
    } cases[] = {
        {"/nonexistent/opener", false,
         "the web page https://example.org/ did not open: /nonexistent/opener could not be "
         "started ("},
        {script("no-browser", "exit 3"), true, " ended with status 3"},
        {script("killed", "kill -9 $$"), true, " was killed"},
        {script("opens", "exit 0"), true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opener.toStdString());
        test::LogCapture log;
        EXPECT_EQ(UrlOpener(c.opener).Open("https://example.org/"), c.started);
        // How an opener ended is known only once it has, so the lines are read after the last
        // process object is gone.
        ASSERT_TRUE(PumpUntil([] { return RunningOpeners() == 0; }));
        const auto lines = log.Lines();
        if (!c.line) {
            EXPECT_TRUE(lines.empty()) << lines[0].text;
            continue;
        }
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].category, "vornic.hosting");
        EXPECT_EQ(lines[0].type, QtWarningMsg);
        // For the missing opener the expected text stops at the opening bracket, leaving the
        // system's own wording of the error free.
        EXPECT_NE(lines[0].text.find(c.line), std::string::npos) << lines[0].text;
        EXPECT_EQ(lines[0].text.rfind("the web page https://example.org/ did not open: ", 0), 0u)
            << lines[0].text;
    }
}

}  // namespace
}  // namespace vornic::session
