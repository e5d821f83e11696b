#pragma once

#include <httplib.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "peers/ForumTerms.h"

namespace peers {

class AccountService;

// The maker's forum under "/forum/": the login page (which sets the login cookie against the
// account service's users), a page that says who is logged in, and simple section, thread
// and terms pages.
class Forum {
public:
    static constexpr const char* kCookieName = "talvor_forum_auth";

    explicit Forum(const AccountService& accounts);
    ~Forum();
    Forum(const Forum&) = delete;
    Forum& operator=(const Forum&) = delete;

    void mount(httplib::Server& server);

    // While held, the login page is not answered until released (so a test can look at the
    // app while the page is still loading).
    void holdLoginPage(bool hold);
    int loginPageRequests() const;
    // The user names the login page has logged in, in order.
    std::vector<std::string> loggedInUsers() const;
    // The terms page (its pace can be set).
    ForumTerms& terms() { return m_terms; }

private:
    std::string userOf(const httplib::Request& req) const;
    std::string page(const std::string& title, const std::string& body,
                     const std::string& user) const;

    const AccountService& m_accounts;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_hold = false;
    bool m_closing = false;
    int m_loginRequests = 0;
    std::map<std::string, std::string> m_sessions;  // cookie value → user name
    std::vector<std::string> m_loggedIn;
    unsigned m_nextSession = 1;
    ForumTerms m_terms;
};

}  // namespace peers
