#pragma once

// Reading a web view's page in a test, waited for. The answers arrive later on the main
// thread, and may come after the wait has given up: what they write lives on its own, not in
// the waiting frame.
#include <QTest>
#include <QVariant>
#include <memory>
#include <optional>

#include "platform/ui/WebView.h"

namespace testsupport {

// The page's text content; null when none came within 10 s.
inline QString pageText(platform::WebView* view) {
    auto text = std::make_shared<std::optional<QString>>();
    view->toPlainText([text](const QString& t) { *text = t; });
    (void)QTest::qWaitFor([text] { return text->has_value(); }, 10000);
    return text->value_or(QString());
}

// The result of `script` in the page; invalid when none came within 10 s.
inline QVariant evaluate(platform::WebView* view, const QString& script) {
    auto result = std::make_shared<std::optional<QVariant>>();
    view->stringByEvaluatingJavaScriptFromString(script,
                                                 [result](const QVariant& v) { *result = v; });
    (void)QTest::qWaitFor([result] { return result->has_value(); }, 10000);
    return result->value_or(QVariant());
}

}  // namespace testsupport
