#include <QtTest>

#include "platform/ui/ViewController.h"
#include "support/ScreenFixture.h"
#include "support/WebTestMain.h"

using testsupport::ScreenFixture;

namespace {

// The area the view's direct children cover.
QRect contentBounds(const QWidget* view) {
    QRect bounds;
    for (auto* child : view->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        bounds |= child->geometry();
    return bounds;
}

}  // namespace

// The guide and account screens are laid out for a phone's width; in a wider window their
// column of controls sits in the middle, in a narrower one the controls shrink to fit.
class TestAccountLayout : public QObject {
    Q_OBJECT
private slots:
    void init() { testsupport::clearStoredLogin(); }
    void cleanup() { testsupport::clearStoredLogin(); }

    void contentFollowsTheWindow_data() {
        QTest::addColumn<QString>("scene");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("contentWidth");  // the widest control's span
        const struct {
            const char* scene;
            int phoneSpan;  // at 375 points
        } scenes[] = {{"GuideView", 375},
                      {"Login", 315},
                      {"Register", 315},
                      {"InfoView", 315},
                      {"PersonalCenter", 335}};
        for (const auto& s : scenes) {
            QTest::addRow("%s 375 × 667", s.scene)
                << QString::fromLatin1(s.scene) << QSize(375, 667) << s.phoneSpan;
            QTest::addRow("%s 700 × 850", s.scene)
                << QString::fromLatin1(s.scene) << QSize(700, 850) << s.phoneSpan;
            QTest::addRow("%s 320 × 600", s.scene)
                << QString::fromLatin1(s.scene) << QSize(320, 600) << s.phoneSpan - 55;
        }
    }
    void contentFollowsTheWindow() {
        QFETCH(QString, scene);
        QFETCH(QSize, window);
        QFETCH(int, contentWidth);
        ScreenFixture s;
        auto* vc = s.show(scene);
        s.window.resize(window);
        QWidget* view = vc->view();
        QTRY_COMPARE(view->width(), window.width());
        QTRY_COMPARE(contentBounds(view).width(), contentWidth);
        const QRect bounds = contentBounds(view);
        // Centred: as much room on the left as on the right.
        QVERIFY2(qAbs(bounds.left() - (view->width() - 1 - bounds.right())) <= 1,
                 qPrintable(QStringLiteral("content %1..%2 in %3")
                                .arg(bounds.left())
                                .arg(bounds.right())
                                .arg(view->width())));
        // Every control lies wholly inside the window and keeps some width.
        const QRect inWindow = view->rect().intersected(
            QRect(view->mapFrom(&s.window, QPoint(0, 0)), s.window.size()));
        for (auto* child : view->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            QVERIFY2(inWindow.contains(child->geometry()), qPrintable(child->objectName()));
            QVERIFY2(child->width() > 0, qPrintable(child->objectName()));
        }
    }

    // Back to the phone's width, the screens take their phone layout again.
    void layoutComesBackAtThePhoneWidth() {
        ScreenFixture s;
        auto* vc = s.show(QStringLiteral("Register"));
        auto* code = vc->view()->findChild<QWidget*>(QStringLiteral("identfyField"));
        auto* button = vc->view()->findChild<QWidget*>(QStringLiteral("getIdentfyCodeButton"));
        QVERIFY(code && button);
        const QRect phoneCode = code->geometry(), phoneButton = button->geometry();
        QCOMPARE(phoneCode, QRect(30, 152, 375 - 60 - 120 - 10, 40));
        QCOMPARE(phoneButton, QRect(375 - 30 - 120, 152, 120, 40));
        s.window.resize(700, 850);
        QTRY_COMPARE(button->x(), phoneButton.x() + (700 - 375) / 2);
        QCOMPARE(code->width(), phoneCode.width());
        s.window.resize(375, 667);
        QTRY_COMPARE(button->geometry(), phoneButton);
        QCOMPARE(code->geometry(), phoneCode);
    }
};

TALVOR_WEB_TEST_MAIN(TestAccountLayout)
#include "tst_accountlayout.moc"
