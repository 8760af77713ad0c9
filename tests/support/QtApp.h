#pragma once
// The one QApplication of a test program or benchmark, made on first use: widgets need it
// before they are built, and it lives until the process ends.

#include <QApplication>

namespace vornic::test {

inline QApplication& App() {
    static int argc = 1;
    static char name[] = "vornic_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

}  // namespace vornic::test
