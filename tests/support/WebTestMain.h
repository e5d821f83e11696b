#pragma once

// A main for tests that make web views: the web engine's profile directory must not be shared
// by test processes that run at once, so each process gets a home of its own (test mode puts
// every path under it).
#include <QApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/ui/ApplicationMain.h"

#define TALVOR_WEB_TEST_MAIN(TestClass) TALVOR_WEB_TEST_MAIN_AFTER(TestClass, (void)0)

// The same, running `prelude` first (before the application exists).
#define TALVOR_WEB_TEST_MAIN_AFTER(TestClass, prelude)              \
    int main(int argc, char** argv) {                               \
        prelude;                                                    \
        QTemporaryDir home;                                         \
        qputenv("HOME", home.path().toLocal8Bit());                 \
        QStandardPaths::setTestModeEnabled(true);                   \
        QApplication app(argc, argv);                               \
        platform::configureApplication();                           \
        int status;                                                 \
        {                                                           \
            TestClass test;                                         \
            QTEST_SET_MAIN_SOURCE_PATH                              \
            status = QTest::qExec(&test, argc, argv);               \
        }                                                           \
        return status;                                              \
    }
