#pragma once

// The account service and forum stand-ins on free loopback ports, with the app's settings
// pointed at them.
#include <QTest>
#include <chrono>
#include <thread>

#include "peers/AccountService.h"
#include "peers/Forum.h"
#include "peers/HttpStandIn.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"

namespace testsupport {

class AccountPeers {
public:
    AccountPeers() : forum(accounts) {
        accounts.setConsole([this](const std::string& line) { console.push_back(line); });
        // One request per connection: a browser's idle connection would otherwise hold the
        // listener's stop for its whole keep-alive time.
        for (auto* http : {&accountHttp, &forumHttp}) {
            http->server().set_keep_alive_max_count(1);
            http->server().set_keep_alive_timeout(1);
        }
        accounts.mount(accountHttp.server());
        forum.mount(forumHttp.server());
        accountHttp.start();
        forumHttp.start();
        // A listener stopped before its loop runs would never stop (the library ignores such
        // a stop), so wait until both serve.
        for (auto* http : {&accountHttp, &forumHttp})
            for (int i = 0; i < 5000 && http->port() > 0 && !http->server().is_running(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Workers an earlier test started (a screen's background load) read these settings;
        // they end soon once that test's stand-ins are gone. One still running would send
        // this test's requests of its own: the test fails rather than count them.
        m_settled = QTest::qWaitFor([] { return platform::detachedThreadsRunning() == 0; }, 30000);
        if (!m_settled)
            QTest::qFail("workers of an earlier test still run after 30 s", __FILE__, __LINE__);
        auto& s = platform::settings();
        s.host = QStringLiteral("127.0.0.1");
        s.accountPort = accountHttp.port();
        s.forumPort = forumHttp.port();
    }
    ~AccountPeers() {
        // Let held handlers finish before the listeners wait for them.
        accounts.releaseDelays();
        forum.holdLoginPage(false);
        accountHttp.stop();
        forumHttp.stop();
    }
    bool ok() const { return m_settled && accountHttp.port() > 0 && forumHttp.port() > 0; }

    std::vector<std::string> console;
    peers::AccountService accounts;
    peers::Forum forum;
    peers::HttpStandIn accountHttp;
    peers::HttpStandIn forumHttp;

private:
    bool m_settled = false;
};

}  // namespace testsupport
