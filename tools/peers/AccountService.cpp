/*
 * Answers the account routes by action name and records every request. Each reply is either a
 * queued scripted body or the service's own result code, computed over an in-memory user list. One
 * mutex guards the users, codes, verified mobiles, scripts and request log, and both the HTTP
 * handlers and the test-facing accessors take it. Registration runs as getcode, identify, then
 * info: a code is issued per mobile, a matching code moves the mobile into the verified list, and
 * info turns a verified mobile into a user with the next uid. Scripted delays wait on a condition
 * variable that releaseDelays ends.
 */
#include "peers/AccountService.h"

#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>

namespace peers {

namespace {

// Exactly eleven ASCII digits; a leading plus, spaces or dashes are refused.
bool isMobile(const std::string& s) {
    return s.size() == 11 &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string newSmsCode() {
    // One generator, seeded once and shared by every call; its only caller is answer, which runs
    // with the service mutex held.
    static std::mt19937 rng{std::random_device{}()};
    std::uniform_int_distribution<int> digit(0, 9);
    std::string code;
    // Six independent digits, so leading zeros are kept, e.g. "042917".
    for (int i = 0; i < 6; ++i) code += char('0' + digit(rng));
    return code;
}

}  // namespace

std::string ReceivedRequest::param(const std::string& key) const {
    auto it = params.find(key);
    // With several values for one key, find returns one of them; a missing key gives an empty
    // string, which the callers treat like an absent value.
    return it == params.end() ? std::string() : it->second;
}

AccountService::AccountService() {
    m_console = [](const std::string& line) {
        std::printf("account: %s\n", line.c_str());
        std::fflush(stdout);
    };
    // The demo account is added first, so it takes uid 10001 and starts with 120 credit.
    addUser(kDemoUser, kDemoPassword, kDemoMobile, 120);
}

AccountService::~AccountService() {
    // Ends any scripted delay still waiting, so no handler thread stays blocked on this object's
    // condition variable.
    releaseDelays();
}

void AccountService::setConsole(std::function<void(const std::string&)> console) {
    std::lock_guard lock(m_mutex);
    m_console = std::move(console);
}

void AccountService::say(const std::string& line) {
    // Called from answer with the mutex held, so a console callback must not call this service's
    // locking methods.
    if (m_console) m_console(line);
}

std::string AccountService::escapeName(const std::string& utf8) {
    const QString name = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    std::string out;
    char buf[8];
    for (const QChar c : name) {
        if (c.unicode() < 0x80) {
            out += char(c.unicode());
        } else {
            std::snprintf(buf, sizeof buf, "\\u%04x", unsigned(c.unicode()));
            out += buf;
        }
    }
    return out;
}

void AccountService::mount(httplib::Server& server) {
    auto app = [this](const httplib::Request& req, httplib::Response& res) {
        // Both routes dispatch only on the action parameter, so the path does not choose the
        // reply.
        handle(req, res, req.get_param_value("action"));
    };
    auto credit = [this](const httplib::Request& req, httplib::Response& res) {
        handle(req, res, req.get_param_value("action"));
    };
    server.Get("/KVTWebApp/app", app);
    server.Post("/KVTWebApp/app", app);
    server.Get("/KVTWebApp/getCredit", credit);
    server.Post("/KVTWebApp/getCredit", credit);
}

void AccountService::scriptReply(const std::string& action, ScriptedReply reply) {
    std::lock_guard lock(m_mutex);
    m_scripted[action].push_back(std::move(reply));
}

void AccountService::clearScriptedReplies() {
    std::lock_guard lock(m_mutex);
    m_scripted.clear();
}

void AccountService::releaseDelays() {
    {
        std::lock_guard lock(m_mutex);
        // Never reset, so every later scripted delay also returns at once.
        m_released = true;
    }
    m_wake.notify_all();
}

void AccountService::handle(const httplib::Request& req, httplib::Response& res,
                            const std::string& action) {
    ReceivedRequest r;
    r.method = req.method;
    r.path = req.path;
    r.target = req.target;
    for (const auto& [k, v] : req.params) r.params.emplace(k, v);

    std::unique_lock lock(m_mutex);
    // Every request is logged, whether it is scripted or answered.
    m_requests.push_back(r);
    std::string body;
    auto scripted = m_scripted.find(action);
    if (scripted != m_scripted.end() && !scripted->second.empty()) {
        ScriptedReply reply = std::move(scripted->second.front());
        scripted->second.pop_front();
        // wait_for releases the mutex while asleep, so other requests and test calls go on; the
        // wait ends early once releaseDelays has run.
        if (reply.delayMs > 0)
            m_wake.wait_for(lock, std::chrono::milliseconds(reply.delayMs),
                            [this] { return m_released; });
        body = std::move(reply.body);
    } else {
        // An action with no queue, or an emptied one, falls through to the built-in answers.
        body = answer(action, r);
    }
    // Unlocked before the body is written out, so the mutex is not held across library calls.
    lock.unlock();
    res.set_content(body, "text/plain;charset=UTF-8");
}

AccountService::User* AccountService::findByName(const std::string& username) {
    for (auto& u : m_users)
        if (u.username == username) return &u;
    return nullptr;
}

const AccountService::User* AccountService::findByName(const std::string& username) const {
    for (const auto& u : m_users)
        if (u.username == username) return &u;
    return nullptr;
}

// The service's own answers; called with the lock held.
std::string AccountService::answer(const std::string& action, const ReceivedRequest& r) {
    // An empty mobile never matches, so users added without a mobile block no registration.
    const auto hasMobile = [this](const std::string& m) {
        return std::any_of(m_users.begin(), m_users.end(),
                           [&](const User& u) { return !m.empty() && u.mobile == m; });
    };
    const auto isVerified = [this](const std::string& m) {
        return std::find(m_verified.begin(), m_verified.end(), m) != m_verified.end();
    };

    if (action == "getcode") {
        const std::string mobile = r.param("mobile");
        // Checks run in order: malformed number, already registered, verified but unfinished;
        // otherwise a fresh code replaces any earlier one for that mobile.
        if (!isMobile(mobile)) return "400002";
        if (hasMobile(mobile)) return "400000";
        if (isVerified(mobile)) return "400013";
        const std::string code = newSmsCode();
        m_codes[mobile] = code;
        say("SMS to " + mobile + ": verification code " + code);
        return "400001";
    }
    if (action == "identify") {
        const std::string mobile = r.param("mobile");
        if (hasMobile(mobile)) return "400000";
        auto it = m_codes.find(mobile);
        // Without a pending code, a mobile that already passed verification gets the same 400013
        // as getcode; any other mobile was never sent a code.
        if (it == m_codes.end()) return isVerified(mobile) ? "400013" : "400005";
        if (it->second != r.param("code")) return "400004";
        // The code works once: a second identify with it finds no entry.
        m_codes.erase(it);
        if (!isVerified(mobile)) m_verified.push_back(mobile);
        return "400003";
    }
    if (action == "info") {
        const std::string mobile = r.param("mobile");
        const std::string username = r.param("username");
        const std::string password = r.param("password");
        // All three fields must be present and the mobile verified; a taken name is checked only
        // after that.
        if (!isVerified(mobile) || username.empty() || password.empty()) return "400007";
        if (findByName(username)) return "400014";
        // isVerified above ensures find does not return end here.
        m_verified.erase(std::find(m_verified.begin(), m_verified.end(), mobile));
        User u{m_nextUid++, username, password, mobile, 0};
        m_users.push_back(u);
        say("new user " + username + " (uid " + std::to_string(u.uid) + ")");
        // Success code and uid on two lines, e.g. "400006\n10002" for the first registration when
        // no other user has been added.
        return "400006\n" + std::to_string(u.uid);
    }
    if (action == "login") {
        const std::string username = r.param("username");
        if (const User* u = findByName(username)) {
            if (u->password != r.param("password")) return "400009";
            // Three lines: code, uid and escaped name; the demo user gives "400008\n10001\ndemo".
            return "400008\n" + std::to_string(u->uid) + "\n" + escapeName(u->username);
        }
        // A name that is a verified mobile without a profile gets 400013 rather than the
        // unknown-user code.
        if (isVerified(username)) return "400013";
        return "400010";
    }
    if (action == "forgetpassword") {
        const User* u = findByName(r.param("username"));
        // A user without a mobile cannot recover a password; nothing is sent, it is only announced
        // on the console.
        if (!u || u->mobile.empty()) return "400012";
        say("SMS to " + u->mobile + ": your password has been sent");
        return "400011";
    }
    if (action == "alterpassword") {
        const std::string uid = r.param("uid");
        const std::string password = r.param("passwordnew");
        for (auto& u : m_users) {
            // The uid is compared as decimal text, so "010001" matches no user; an empty new
            // password fails the same way as an unknown uid.
            if (std::to_string(u.uid) == uid && !password.empty()) {
                u.password = password;
                return "400017";
            }
        }
        return "400018";
    }
    if (action == "getGold") {
        const std::string uid = r.param("uid");
        for (const auto& u : m_users)
            if (std::to_string(u.uid) == uid) return std::to_string(u.credit);
        return "0";
    }
    // An unknown action gets an empty body.
    return "";
}

int AccountService::addUser(const std::string& username, const std::string& password,
                            const std::string& mobile, int credit) {
    std::lock_guard lock(m_mutex);
    User u{m_nextUid++, username, password, mobile, credit};
    m_users.push_back(u);
    return u.uid;
}

bool AccountService::checkLogin(const std::string& username, const std::string& password) const {
    std::lock_guard lock(m_mutex);
    const User* u = findByName(username);
    return u && u->password == password;
}

std::optional<int> AccountService::uidOf(const std::string& username) const {
    std::lock_guard lock(m_mutex);
    if (const User* u = findByName(username)) return u->uid;
    return std::nullopt;
}

std::optional<std::string> AccountService::passwordOf(const std::string& username) const {
    std::lock_guard lock(m_mutex);
    if (const User* u = findByName(username)) return u->password;
    return std::nullopt;
}

std::optional<std::string> AccountService::smsCodeFor(const std::string& mobile) const {
    std::lock_guard lock(m_mutex);
    auto it = m_codes.find(mobile);
    if (it == m_codes.end()) return std::nullopt;
    return it->second;
}

bool AccountService::setCredit(const std::string& username, int credit) {
    std::lock_guard lock(m_mutex);
    User* u = findByName(username);
    if (u) u->credit = credit;
    return u != nullptr;
}

std::vector<ReceivedRequest> AccountService::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

int AccountService::requestCount(const std::string& action) const {
    std::lock_guard lock(m_mutex);
    // Counts by the recorded action parameter; requests without one count under the empty action.
    return int(std::count_if(m_requests.begin(), m_requests.end(), [&](const ReceivedRequest& r) {
        return r.param("action") == action;
    }));
}

void AccountService::clearRequests() {
    std::lock_guard lock(m_mutex);
    m_requests.clear();
}

}  // namespace peers
