#pragma once

#include <httplib.h>

#include <QColor>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "peers/ForumTerms.h"

namespace peers {

class AccountService;

// The maker's forum under "/forum/": the login page (which sets the login cookie against the
// account service's users), a page that says who is logged in, section pages, thread pages
// that link on to further pages, the logged-in user's own pages (favourites, threads,
// replies, blacklist), avatar pictures under "uc_server" and the terms page.
class Forum {
public:
    static constexpr const char* kCookieName = "talvor_forum_auth";

    explicit Forum(const AccountService& accounts);
    ~Forum();
    Forum(const Forum&) = delete;
    Forum& operator=(const Forum&) = delete;

    void mount(httplib::Server& server);

    // While held, the login page is not answered until released (so a test can look at the
    // app while the page is still loading). Releasing releases every held login page, those
    // of holdLoginPageOf too.
    void holdLoginPage(bool hold);
    // Holds the login page of this user alone (others are answered) until holdLoginPage(false).
    void holdLoginPageOf(const std::string& username);
    int loginPageRequests() const;
    // The user names the login page has logged in, in order.
    std::vector<std::string> loggedInUsers() const;
    // From now on every page carries this title in place of its own, as a hostile forum's
    // might (written as markup-escaped text); empty gives the pages their own again.
    void setPageTitle(const std::string& title);
    // From now on every page runs this script as it loads (empty: none). In it,
    // `report(value)` sends the value back to the forum, which keeps it: a script can say
    // what its alert(), confirm() or prompt() gave it.
    void setPageScript(const std::string& script);
    // The values reported so far, in order.
    std::vector<std::string> scriptReports() const;
    // The terms page (its pace can be set).
    ForumTerms& terms() { return m_terms; }

    // Gives the user of this uid an avatar picture (the demo user has one from the start).
    void addAvatar(const std::string& uid);
    // The paths of the avatar and "noavatar" requests, in order.
    std::vector<std::string> avatarRequests() const;
    void clearAvatarRequests();
    // The pictures served: a JPEG of one colour per uid, the noavatar GIF of a size word.
    static std::string avatarJpeg(const std::string& uid, const std::string& size);
    static QColor avatarColor(const std::string& uid);
    static std::string noAvatarGif(const std::string& size);

private:
    std::string userOf(const httplib::Request& req) const;
    std::string page(const std::string& title, const std::string& body,
                     const std::string& user) const;
    void threadPage(const httplib::Request& req, httplib::Response& res,
                    const std::string& user) const;
    void guidePage(const httplib::Request& req, httplib::Response& res,
                   const std::string& user) const;
    void homePage(const httplib::Request& req, httplib::Response& res,
                  const std::string& user) const;
    void mountAvatars(httplib::Server& server);

    const AccountService& m_accounts;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_hold = false;
    std::set<std::string> m_heldUsers;
    bool m_closing = false;
    int m_loginRequests = 0;
    std::map<std::string, std::string> m_sessions;  // cookie value → user name
    std::vector<std::string> m_loggedIn;
    unsigned m_nextSession = 1;
    std::string m_pageTitle;
    std::string m_pageScript;
    std::vector<std::string> m_scriptReports;
    ForumTerms m_terms;
    std::set<std::string> m_avatars;  // uids left-padded to nine characters
    std::vector<std::string> m_avatarRequests;
};

}  // namespace peers
