#pragma once

#include <QApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <functional>

#include "platform/ui/ApplicationMain.h"

namespace testsupport {

// A private X server for the tests that need a real one (native windows, resizes from
// outside). display() is empty when none could be started; whyNot() then says why.
class Xvfb {
public:
    ~Xvfb() { stop(); }

    bool start(const QString& screenSize) {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty()) {
            m_whyNot = QStringLiteral("Xvfb is not installed (package xvfb)");
            return false;
        }
        m_process.start(
            xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                   QStringLiteral("0"), screenSize + QStringLiteral("x24"),
                   QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!m_process.waitForStarted() ||
            !QTest::qWaitFor([&] { return m_process.canReadLine(); }, 20000)) {
            m_whyNot = QStringLiteral("Xvfb did not start");
            return false;
        }
        m_display = QLatin1Char(':') + QString::fromLatin1(m_process.readLine().trimmed());
        return true;
    }
    void stop() {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.terminate();
        m_process.waitForFinished();
    }
    // Remembers why a real-X test cannot run, for a server that was never asked for.
    void setWhyNot(const QString& why) { m_whyNot = why; }

    QString display() const { return m_display; }
    QString whyNot() const { return m_whyNot; }
    bool tried() const { return !m_display.isEmpty() || !m_whyNot.isEmpty(); }

private:
    QProcess m_process;
    QString m_display;
    QString m_whyNot;
};

// The X tests run their scenarios in a child process, the test program started again on the
// server with "--child SCENARIO". A scenario's failure: its reason on stderr, status 1.
inline int fail(const QString& why) {
    std::fprintf(stderr, "%s\n", qPrintable(why));
    return 1;
}

// The child's main: an application as the program sets it up, with a home of its own.
inline int runChild(int argc, char** argv, const std::function<int()>& scenario) {
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    platform::configureApplication();
    return scenario();
}

}  // namespace testsupport
