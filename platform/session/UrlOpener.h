#pragma once
// Opens a web address in the user's browser without any command shell: the desktop's opener is
// started directly with the address as its one argument, and only http and https addresses
// are passed on, so an address can never become a command. An address that is refused, an
// opener that does not start and one that ends with a failure each leave one vornic.hosting
// line.

#include <QString>
#include <QStringList>

namespace vornic::session {

// True for a well-formed absolute http or https address with a host.
bool IsWebAddress(const QString& address);

class UrlOpener {
  public:
    // The opener program; xdg-open on a Linux desktop.
    explicit UrlOpener(QString program = QStringLiteral("xdg-open")) : program_(program) {}

    // Starts the opener for the address and returns at once; false when the address is not a
    // web address or the opener could not be started. How the opener ends is looked at later,
    // on the event loop.
    bool Open(const QString& address) const;

  private:
    QString program_;
};

}  // namespace vornic::session
