#include <QtTest>

#include "platform/foundation/Bundle.h"
#include "platform/ui/ApplicationMain.h"

using namespace platform;

// What the app tells about itself comes from the build's one project description.
class TestBundle : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        configureApplication();
        setApplicationIcon();
    }

    void versionAndIdAreTheProjects() {
        QCOMPARE(Bundle::shortVersionString(), QString(TALVOR_PROJECT_VERSION));
        QCOMPARE(Bundle::identifier(), QString(TALVOR_PROJECT_APP_ID));
        QCOMPARE(QGuiApplication::desktopFileName(), QString(TALVOR_PROJECT_APP_ID));
    }

    void windowIconIsTheAppIcon() {
        const QIcon icon = QGuiApplication::windowIcon();
        QVERIFY(!icon.isNull());
        const QImage img = icon.pixmap(64, 64).toImage();
        QVERIFY(!img.isNull());
        // The blue tile at its centre-left, transparent outside its rounded corner.
        QVERIFY(qBlue(img.pixel(12, 32)) > 150);
        QCOMPARE(qAlpha(img.pixel(0, 0)), 0);
    }
};

QTEST_MAIN(TestBundle)
#include "tst_bundle.moc"
