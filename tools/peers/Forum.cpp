/*
 * Serves the forum pages under one mutex that guards sessions, login-page holds, the page title
 * and script, and script reports. The login page checks credentials against the account service,
 * issues a random session token, stores the token with the user name and sets the token as a
 * cookie. Every other page maps that cookie back to a user through userOf and renders through
 * page(), which applies any forced title and test script. Login requests can be held on a
 * condition variable until holdLoginPage(false) or destruction releases them.
 */
#include "peers/Forum.h"

#include <random>

#include "peers/AccountService.h"
#include "peers/ForumSections.h"
#include "peers/Markup.h"

namespace peers {

namespace {

std::string sessionToken(unsigned n) {
    // Seeded once and called only with m_mutex held; the counter prefix keeps tokens distinct even
    // if two random values match, e.g. the third login's token starts "3x".
    static std::mt19937_64 rng{std::random_device{}()};
    return std::to_string(n) + "x" + std::to_string(rng());
}

}  // namespace

Forum::Forum(const AccountService& accounts) : m_accounts(accounts) {
    // The demo avatar is added only if the account service has the demo user when the forum is
    // built.
    if (const auto uid = accounts.uidOf(AccountService::kDemoUser)) addAvatar(std::to_string(*uid));
}

Forum::~Forum() {
    {
        std::lock_guard lock(m_mutex);
        // Setting closing and clearing every hold lets any login handler blocked in its wait
        // return before the members are destroyed.
        m_closing = true;
        m_hold = false;
        m_heldUsers.clear();
    }
    m_wake.notify_all();
}

void Forum::holdLoginPage(bool hold) {
    {
        std::lock_guard lock(m_mutex);
        m_hold = hold;
        // Releasing also drops every per-user hold, so a later holdLoginPage(true) starts with no
        // named holds.
        if (!hold) m_heldUsers.clear();
    }
    m_wake.notify_all();
}

void Forum::holdLoginPageOf(const std::string& username) {
    std::lock_guard lock(m_mutex);
    m_heldUsers.insert(username);
}

int Forum::loginPageRequests() const {
    std::lock_guard lock(m_mutex);
    return m_loginRequests;
}

std::vector<std::string> Forum::loggedInUsers() const {
    std::lock_guard lock(m_mutex);
    return m_loggedIn;
}

std::string Forum::userOf(const httplib::Request& req) const {
    const std::string cookies = req.get_header_value("Cookie");
    const std::string key = std::string(kCookieName) + "=";
    size_t pos = 0;
    while ((pos = cookies.find(key, pos)) != std::string::npos) {
        // Only a match at the start of a cookie counts, so "xtalvor_forum_auth=..." is skipped;
        // without a following ';', find gives npos and substr takes the rest of the header.
        if (pos == 0 || cookies[pos - 1] == ' ' || cookies[pos - 1] == ';') {
            const size_t start = pos + key.size();
            const std::string value = cookies.substr(start, cookies.find(';', start) - start);
            std::lock_guard lock(m_mutex);
            auto it = m_sessions.find(value);
            // The first matching cookie decides: a token not in the map reads as not logged in,
            // and later cookies are not tried.
            return it == m_sessions.end() ? std::string() : it->second;
        }
        pos += key.size();
    }
    return {};
}

void Forum::setPageTitle(const std::string& title) {
    {
        std::lock_guard lock(m_mutex);
        m_pageTitle = title;
    }
    m_terms.setTitle(title);
}

void Forum::setPageScript(const std::string& script) {
    std::lock_guard lock(m_mutex);
    m_pageScript = script;
}

std::vector<std::string> Forum::scriptReports() const {
    std::lock_guard lock(m_mutex);
    return m_scriptReports;
}

std::string Forum::page(const std::string& ownTitle, const std::string& body,
                        const std::string& user) const {
    std::string title = ownTitle;
    std::string script;
    {
        std::lock_guard lock(m_mutex);
        // A forced title replaces every page's own title.
        if (!m_pageTitle.empty()) title = m_pageTitle;
        script = m_pageScript;
    }
    // report() is defined ahead of the test script so the script can call it; each call fetches
    // /forum/report with the value URL-encoded.
    if (!script.empty())
        script =
            "<script>function report(v) { fetch('/forum/report?v=' + "
            "encodeURIComponent(String(v))); }\n" +
            script + "</script>";
    const std::string who = user.empty() ? std::string("<p id=\"who\">您还未登录</p>")
                                         : "<p id=\"who\">当前用户：" + escapeMarkup(user) + "</p>";
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width\"><title>" +
           escapeMarkup(title) + "</title></head><body>" + who + body + script + "</body></html>";
}

void Forum::mount(httplib::Server& server) {
    server.Get("/forum/member.php", [this](const httplib::Request& req, httplib::Response& res) {
        const std::string username = req.get_param_value("username");
        {
            std::unique_lock lock(m_mutex);
            // Counted before the wait, so a held request already shows in loginPageRequests().
            ++m_loginRequests;
            // Waits while all logins are held or this user is held; closing overrides both.
            m_wake.wait(lock, [this, &username] {
                return (!m_hold && !m_heldUsers.count(username)) || m_closing;
            });
        }
        // Failed attempts are held too; only mod=logging with action=login and matching
        // credentials logs in.
        const bool ok = req.get_param_value("mod") == "logging" &&
                        req.get_param_value("action") == "login" &&
                        m_accounts.checkLogin(username, req.get_param_value("password"));
        if (!ok) {
            res.set_content(page("登录失败", "<p>登录失败，用户名或密码错误</p>", userOf(req)),
                            "text/html;charset=utf-8");
            return;
        }
        std::string token;
        {
            std::lock_guard lock(m_mutex);
            // Made under the lock, because the generator and the session counter are shared
            // between handler threads.
            token = sessionToken(m_nextSession++);
            m_sessions[token] = username;
            m_loggedIn.push_back(username);
        }
        res.set_header("Set-Cookie", std::string(kCookieName) + "=" + token +
                                         "; Path=/forum/; Max-Age=2592000; HttpOnly");
        res.set_content(
            page("登录成功", "<p>欢迎您回来，" + escapeMarkup(username) + "</p>", username),
            "text/html;charset=utf-8");
    });

    // The user's space and own pages; without a page, who is logged in (the cookie).
    server.Get("/forum/home.php", [this](const httplib::Request& req, httplib::Response& res) {
        homePage(req, res, userOf(req));
    });
    mountAvatars(server);

    server.Get("/forum/forum.php", [this](const httplib::Request& req, httplib::Response& res) {
        const std::string user = userOf(req);
        const std::string mod = req.get_param_value("mod");
        // viewthread and guide write their own responses; any other mod gets the new-thread page
        // for "post", or else the section page.
        if (mod == "viewthread") return threadPage(req, res, user);
        if (mod == "guide") return guidePage(req, res, user);
        const ForumPage p = mod == "post"
                                ? forumNewThreadPage(req.get_param_value("fid"), !user.empty())
                                : forumSectionPage(req.get_param_value("fid"));
        res.set_content(page(p.title, p.body, user), "text/html;charset=utf-8");
    });

    server.Get("/forum/group.php", [this](const httplib::Request& req, httplib::Response& res) {
        const ForumPage p = forumGroupPage(req.get_param_value("mod"));
        res.set_content(page(p.title, p.body, userOf(req)), "text/html;charset=utf-8");
    });

    server.Get("/forum/report", [this](const httplib::Request& req, httplib::Response& res) {
        {
            std::lock_guard lock(m_mutex);
            // Values are kept in arrival order, as the page script sends them.
            m_scriptReports.push_back(req.get_param_value("v"));
        }
        res.set_content("", "text/plain");
    });

    // The terms routes are added after the forum's own routes.
    m_terms.mount(server);
}

}  // namespace peers
