#pragma once
// Keeps the lines logged through Qt's categories while it lives, instead of printing them, so a
// test can check that a failure left its one line in the right category.

#include <QMessageLogContext>
#include <QString>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace vornic::test {

class LogCapture {
  public:
    struct Line {
        std::string category;
        QtMsgType type;
        std::string text;
    };

    LogCapture() {
        Current() = this;
        previous_ = qInstallMessageHandler(&Keep);
    }
    ~LogCapture() {
        qInstallMessageHandler(previous_);
        Current() = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Warnings (and worse) of `category` whose text holds `fragment`.
    int Warnings(std::string_view category, std::string_view fragment = {}) const {
        std::lock_guard guard(lock_);
        int n = 0;
        for (const Line& l : lines_)
            if (l.type != QtDebugMsg && l.type != QtInfoMsg && l.category == category &&
                l.text.find(fragment) != std::string::npos)
                ++n;
        return n;
    }
    std::vector<Line> Lines() const {
        std::lock_guard guard(lock_);
        return lines_;
    }

  private:
    static LogCapture*& Current() {
        static LogCapture* current = nullptr;
        return current;
    }
    static void Keep(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        LogCapture* self = Current();
        if (!self) return;
        std::lock_guard guard(self->lock_);
        self->lines_.push_back(
            {context.category ? context.category : "", type, text.toStdString()});
    }

    mutable std::mutex lock_;
    std::vector<Line> lines_;
    QtMessageHandler previous_ = nullptr;
};

}  // namespace vornic::test
