// The forum's thread pages and the logged-in user's own pages (favourites, threads, replies,
// blacklist).
#include <cstdlib>
#include <map>
#include <set>
#include <vector>

#include "peers/AccountService.h"
#include "peers/Forum.h"
#include "peers/Markup.h"

namespace peers {

namespace {

// Plain strings, so homePage can compare author with the logged-in user's name.
struct Thread {
    std::string tid;
    std::string title;
    std::string author;
};

// Titles of 10 and 11 characters: the app shortens titles longer than 10.
const std::vector<Thread>& threads() {
    // Four threads; the "thread" view of homePage picks the ones whose author is the user.
    static const std::vector<Thread> list = {
        {"101", "网络摄像机调试经验谈", AccountService::kDemoUser},
        {"102", "摄像机安装常见问题汇总", AccountService::kDemoUser},
        {"103", "硬盘录像机设置分享", "lin"},
        {"104", "夜视效果不好怎么办", "lin"},
    };
    return list;
}

// Returns a pointer into the static list, valid for the life of the program, or nullptr for an
// unknown tid.
const Thread* findThread(const std::string& tid) {
    for (const auto& t : threads())
        if (t.tid == tid) return &t;
    return nullptr;
}

// What each user has collected, replied to and blocked.
const std::map<std::string, std::vector<std::string>> kFavourites = {
    {AccountService::kDemoUser, {"103", "104"}}};
// Keyed by user name; users not listed get an empty list through listOf.
const std::map<std::string, std::vector<std::string>> kReplies = {
    {AccountService::kDemoUser, {"103"}}};
const std::map<std::string, std::vector<std::string>> kBlacklist = {
    {AccountService::kDemoUser, {"spammer"}}};

// Page 1 adds no page parameter. For example, threadLink("101", t, 2) gives
// "forum.php?mod=viewthread&amp;tid=101&amp;page=2&amp;mobile=2".
std::string threadLink(const std::string& tid, const std::string& text, int page = 1) {
    std::string href = "forum.php?mod=viewthread&amp;tid=" + escapeMarkup(tid);
    if (page > 1) href += "&amp;page=" + std::to_string(page);
    return "<a href=\"" + href + "&amp;mobile=2\">" + escapeMarkup(text) + "</a>";
}

std::string threadList(const std::vector<std::string>& tids) {
    // An empty list gives the "no content" paragraph, not an empty ul.
    if (tids.empty()) return "<p>暂无内容</p>";
    std::string out = "<ul>";
    for (const auto& tid : tids) {
        const Thread* t = findThread(tid);
        // A tid missing from threads() is labelled with a generic title followed by the tid.
        out += "<li>" + threadLink(tid, t ? t->title : "帖子 " + tid) + "</li>";
    }
    return out + "</ul>";
}

std::vector<std::string> listOf(const std::map<std::string, std::vector<std::string>>& m,
                                const std::string& user) {
    auto it = m.find(user);
    // Returns a copy of the user's list, or an empty one when the user has no entry.
    return it == m.end() ? std::vector<std::string>{} : it->second;
}

const char* kHtml = "text/html;charset=utf-8";

}  // namespace

// A thread of three pages: each page links on to the next and to the other threads, so a
// viewer has pages to walk back through.
void Forum::threadPage(const httplib::Request& req, httplib::Response& res,
                       const std::string& user) const {
    const std::string tid = req.get_param_value("tid");
    // atoi gives 0 for a missing or non-numeric value. Anything outside 1 to 3 falls back to 1, so
    // "5" also shows page 1.
    int pageNo = std::atoi(req.get_param_value("page").c_str());
    if (pageNo < 1 || pageNo > 3) pageNo = 1;
    // An unknown tid still gets a page: a generic title and no author line.
    const Thread* t = findThread(tid);
    const std::string title = t ? t->title : "帖子 " + tid;
    std::string body = "<h3 id=\"thread\">" + escapeMarkup(title) + "</h3>";
    if (t) body += "<p>作者：" + escapeMarkup(t->author) + "</p>";
    body += "<p id=\"page\">第 " + std::to_string(pageNo) + " 页</p><p>这是帖子的内容。</p>";
    // Only pages 1 and 2 link onward, which makes page 3 the last.
    if (pageNo < 3) body += "<p>" + threadLink(tid, "下一页", pageNo + 1) + "</p>";
    body += "<h4>相关帖子</h4><ul>";
    // Every other thread is listed, each linked at its first page.
    for (const auto& other : threads())
        if (other.tid != tid) body += "<li>" + threadLink(other.tid, other.title) + "</li>";
    body += "</ul>";
    res.set_content(page(title, body, user), kHtml);
}

// "mod=guide&view=my&type=replay": the threads the user has replied to.
void Forum::guidePage(const httplib::Request& req, httplib::Response& res,
                      const std::string& user) const {
    // Without view=my, all threads are listed, logged in or not.
    if (req.get_param_value("view") != "my") {
        std::vector<std::string> all;
        for (const auto& t : threads()) all.push_back(t.tid);
        res.set_content(page("导读", threadList(all), user), kHtml);
        return;
    }
    // The logged-out prompt replaces the list; the title stays the same.
    const std::string body =
        user.empty() ? "<p>请先登录</p>" : "<h3>我的回复</h3>" + threadList(listOf(kReplies, user));
    res.set_content(page("我的回复", body, user), kHtml);
}

// The user's space: favourites, own threads, blacklist; otherwise who is logged in.
void Forum::homePage(const httplib::Request& req, httplib::Response& res,
                     const std::string& user) const {
    const std::string doWhat = req.get_param_value("do");
    // Without both mod=space and a do value, only a generic space page is shown, titled with the
    // user name or "not logged in".
    if (req.get_param_value("mod") != "space" || doWhat.empty()) {
        res.set_content(page(user.empty() ? "未登录" : user, "<p>个人空间</p>", user), kHtml);
        return;
    }
    std::string title, body;
    if (doWhat == "favorite") {
        title = "我的收藏";
        body = threadList(listOf(kFavourites, user));
    } else if (doWhat == "thread") {
        title = "我的主题";
        // Matches on author name, so an empty (logged-out) user owns nothing here.
        std::vector<std::string> own;
        for (const auto& t : threads())
            if (t.author == user) own.push_back(t.tid);
        body = threadList(own);
    } else if (doWhat == "friend" && req.get_param_value("view") == "blacklist") {
        title = "我的黑名单";
        // Only the owner of the space sees its blacklist.
        const auto uid = m_accounts.uidOf(user);
        // The uid query parameter must equal the user's uid written in decimal. An unknown user or
        // a missing or different uid gets "no permission".
        if (!uid || std::to_string(*uid) != req.get_param_value("uid")) {
            body = "<p>无权查看</p>";
        } else {
            const auto names = listOf(kBlacklist, user);
            // The names are escaped one by one; an empty blacklist gets the "no content" paragraph
            // instead of a list.
            body = names.empty() ? "<p>暂无内容</p>" : "<ul>";
            for (const auto& n : names) body += "<li>" + escapeMarkup(n) + "</li>";
            if (!names.empty()) body += "</ul>";
        }
    } else {
        // Unknown do values get the generic heading and an empty body.
        title = "个人空间";
    }
    // Applied after the branches, so a logged-out user keeps the chosen title but always sees only
    // the login prompt.
    if (user.empty()) body = "<p>请先登录</p>";
    res.set_content(page(title, "<h3>" + escapeMarkup(title) + "</h3>" + body, user), kHtml);
}

}  // namespace peers
