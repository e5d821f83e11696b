#pragma once

// Forum screens in the phone window, on the stand-ins, with the demo user logged in to the
// forum where a test wants it.
#include <QSignalSpy>
#include <QtTest>

#include "account/AccountClient.h"
#include "peers/AccountService.h"
#include "platform/ui/WebView.h"
#include "support/PageText.h"
#include "support/ScreenFixture.h"

namespace forumtest {

inline QString forumUrl(const QString& pathAndQuery) {
    return account::forumServerRoot() + pathAndQuery;
}

// The forum login of the demo user, into the cookie store every web view shares.
inline bool logInDemo() {
    platform::WebView login;
    QSignalSpy done(&login, &platform::WebView::didFinishLoad);
    login.loadRequest(
        account::forumLoginUrl(QString::fromLatin1(peers::AccountService::kDemoUser),
                               QString::fromLatin1(peers::AccountService::kDemoPassword)));
    return done.wait(15000);
}

inline QString plainText(platform::WebView* view) {
    return testsupport::pageText(view);
}

using testsupport::evaluate;

// Clicks with the mouse the middle of the first element that `selector` finds, where the
// page shows it. A real click counts as the user's gesture, which the page history needs: the
// engine skips entries that a script made on its own when it goes back.
inline bool clickElement(platform::WebView* view, const QString& selector) {
    const QVariantList xy =
        evaluate(view, QStringLiteral("(function(){var e=document.querySelector('%1');"
                                      "if(!e)return null;e.scrollIntoView();"
                                      "var r=e.getBoundingClientRect();"
                                      "return [r.left+r.width/2,r.top+r.height/2];})()")
                           .arg(selector))
            .toList();
    QWidget* target = view->engineView()->focusProxy();
    if (xy.size() != 2 || !target) return false;
    const QPoint at(qRound(xy[0].toDouble()), qRound(xy[1].toDouble()));
    QTest::mouseMove(target, at);
    QTest::mouseClick(target, Qt::LeftButton, {}, at);
    return true;
}

// Clicks the first link whose address contains `hrefPart`.
inline bool clickLink(platform::WebView* view, const QString& hrefPart) {
    return clickElement(view, QStringLiteral("a[href*=\"%1\"]").arg(hrefPart));
}

}  // namespace forumtest
