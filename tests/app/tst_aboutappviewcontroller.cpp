/*
 * Checks the About page, reached from the More scene through the showAbout segue. It checks the
 * page's title and that its version line carries the CMake project version. It also checks that
 * the licences button, tapped or pressed with Space, pushes the Terms scene with a back button
 * titled after the About page.
 */
#include <QtTest>

#include "app/AboutAPPViewController.h"
#include "platform/foundation/Bundle.h"
#include "support/ScreenFixture.h"
#include "support/WebTestMain.h"

using namespace platform;

// The About page, pushed from 更多 as the storyboard does it.
class TestAboutAPPViewController : public QObject {
    Q_OBJECT

    struct About {
        testsupport::ScreenFixture f;
        app::AboutAPPViewController* about = nullptr;
        About() {
            f.show("More");
            // The segue is performed with no sender, from whatever controller More puts on top.
            f.nav->topViewController()->performSegue("showAbout", nullptr);
            about = qobject_cast<app::AboutAPPViewController*>(f.nav->topViewController());
        }
    };

private slots:
    // Points the tester host at the local machine before any test builds a page.
    void initTestCase() { settings().testerHost = "127.0.0.1"; }

    void titleAndVersionLine() {
        About a;
        QVERIFY(a.about);
        QCOMPARE(a.about->title(), QString("关于Talvor"));
        QVERIFY(!a.f.nav->isNavigationBarHidden());
        // The build's one version: CMake's project version.
        QCOMPARE(Bundle::shortVersionString(), QString(TALVOR_PROJECT_VERSION));
        QCOMPARE(a.about->labelVersion->text(), QString("Talvor V" TALVOR_PROJECT_VERSION));
        // Also checks the line's shape: "Talvor V" followed by dot-separated numbers, such as
        // 1.2.3.
        QVERIFY(QRegularExpression("^Talvor V\\d+(\\.\\d+)*$")
                    .match(a.about->labelVersion->text())
                    .hasMatch());
    }

    void licencesButtonLeadsToTheTerms_data() {
        QTest::addColumn<bool>("keyboard");
        QTest::newRow("tap") << false;
        // The two rows run the same test once by tap and once by the Space key.
        QTest::newRow("space") << true;
    }

    void licencesButtonLeadsToTheTerms() {
        QFETCH(bool, keyboard);
        About a;
        Button* b = a.about->buttonLicences;
        QVERIFY(b);
        if (keyboard)
            QTest::keyClick(b, Qt::Key_Space);
        else
            b->tap();
        QCOMPARE(a.f.topScene(), QString("Terms"));
        QCOMPARE(a.f.nav->navigationBar()->backButtonTitle(), QString("关于Talvor"));
    }
};

TALVOR_WEB_TEST_MAIN(TestAboutAPPViewController)
#include "tst_aboutappviewcontroller.moc"
