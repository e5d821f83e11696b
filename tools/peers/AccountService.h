#pragma once

#include <httplib.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace peers {

// A reply the stand-in gives instead of its own answer: any body (a code, CR-LF lines,
// bytes that are not UTF-8), optionally after a delay (past the client's time-out).
struct ScriptedReply {
    std::string body;
    int delayMs = 0;
};

// One request as it reached the stand-in.
struct ReceivedRequest {
    std::string method;
    std::string path;
    std::string target;  // path and query as sent, still percent-encoded
    std::multimap<std::string, std::string> params;  // decoded
    std::string param(const std::string& key) const;
};

// The maker's account web service under "/KVTWebApp/": registration by phone number and SMS
// code, profile completion, login, password recovery and change, and the credit query, over
// a small in-memory user store with a demo account.
class AccountService {
public:
    static constexpr const char* kDemoUser = "demo";
    static constexpr const char* kDemoPassword = "demo123";
    static constexpr const char* kDemoMobile = "13800138000";

    AccountService();
    ~AccountService();
    AccountService(const AccountService&) = delete;
    AccountService& operator=(const AccountService&) = delete;

    // Adds the routes to a listener; several stand-ins may share one.
    void mount(httplib::Server& server);

    // The next request of `action` ("login", "getcode", "identify", "info", "forgetpassword",
    // "alterpassword", "getGold") gets this reply. Queued replies are used in order.
    void scriptReply(const std::string& action, ScriptedReply reply);
    void clearScriptedReplies();
    // Ends every delay now (before the listener stops).
    void releaseDelays();

    // Users. Returns the new uid.
    int addUser(const std::string& username, const std::string& password,
                const std::string& mobile = {}, int credit = 0);
    bool checkLogin(const std::string& username, const std::string& password) const;
    std::optional<int> uidOf(const std::string& username) const;
    std::optional<std::string> passwordOf(const std::string& username) const;
    std::optional<std::string> smsCodeFor(const std::string& mobile) const;
    // The credit the credit query answers for this user; false for an unknown user.
    bool setCredit(const std::string& username, int credit);

    std::vector<ReceivedRequest> requests() const;
    int requestCount(const std::string& action) const;
    void clearRequests();

    // Where the SMS codes and other notices go; stdout by default.
    void setConsole(std::function<void(const std::string&)> console);

    // "\uXXXX" for every UTF-16 unit outside ASCII, as the service writes user names.
    static std::string escapeName(const std::string& utf8);

private:
    struct User {
        int uid;
        std::string username;
        std::string password;
        std::string mobile;
        int credit;
    };
    void handle(const httplib::Request& req, httplib::Response& res, const std::string& action);
    std::string answer(const std::string& action, const ReceivedRequest& r);
    void say(const std::string& line);
    User* findByName(const std::string& username);
    const User* findByName(const std::string& username) const;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_released = false;
    std::vector<User> m_users;
    std::map<std::string, std::string> m_codes;  // mobile → SMS code sent
    std::vector<std::string> m_verified;         // mobiles verified but without a profile
    std::map<std::string, std::deque<ScriptedReply>> m_scripted;
    std::vector<ReceivedRequest> m_requests;
    std::function<void(const std::string&)> m_console;
    int m_nextUid = 10001;
};

}  // namespace peers
