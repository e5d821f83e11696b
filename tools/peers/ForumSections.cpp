/*
 * Builds the forum's section, group and new-thread pages as title-and-body pairs from fixed tables
 * of threads. Each function returns a ForumPage whose body is an HTML fragment. The section and
 * group pages share threadList, so their thread links have the same shape: escaped titles pointing
 * at the mobile viewthread page. An unknown fid or group mode still yields a page, never an error.
 */
#include "peers/ForumSections.h"

#include <vector>

#include "peers/Markup.h"

namespace peers {

namespace {

struct Thread {
    int tid;
    const char* title;
};

// fid is kept as text and compared with the query value as text, so "036" does not match "36".
struct Section {
    const char* fid;
    const char* name;
    std::vector<Thread> threads;
};

// The threads of the forum's thread pages, under the titles those pages show.
const std::vector<Section>& sections() {
    // Built once, on the first call. The threads appear in the order they are listed here, not
    // sorted by tid.
    static const std::vector<Section> all = {
        {"36", "分享", {{101, "网络摄像机调试经验谈"}, {103, "硬盘录像机设置分享"}}},
        {"2", "提问", {{104, "夜视效果不好怎么办"}, {102, "摄像机安装常见问题汇总"}}},
    };
    return all;
}

const std::vector<Thread>& groupThreads() {
    static const std::vector<Thread> all = {{102, "摄像机安装常见问题汇总"},
                                            {101, "网络摄像机调试经验谈"}};
    return all;
}

// For tid 101 the link is "forum.php?mod=viewthread&amp;tid=101&amp;mobile=2"; the ampersands are
// escaped because they sit inside an attribute. An empty list still gives an empty ul element.
std::string threadList(const std::vector<Thread>& threads) {
    std::string list = "<ul class=\"threads\">";
    for (const Thread& t : threads) {
        const std::string tid = std::to_string(t.tid);
        list += "<li><a href=\"forum.php?mod=viewthread&amp;tid=" + tid + "&amp;mobile=2\">" +
                escapeMarkup(t.title) + "</a></li>";
    }
    return list + "</ul>";
}

}  // namespace

// A linear search over the two sections; a fid that matches none gets the "section does not exist"
// body under the same title.
ForumPage forumSectionPage(const std::string& fid) {
    for (const Section& s : sections()) {
        if (fid != s.fid) continue;
        return {"版块 " + fid, "<h3>" + std::string(s.name) + "</h3>" + threadList(s.threads)};
    }
    return {"版块 " + fid, "<p>指定的版块不存在</p>"};
}

ForumPage forumGroupPage(const std::string& mod) {
    // Only the exact value "my" lists threads; any other mode, including an empty one, gets the
    // single link to group.php?mod=my.
    if (mod == "my") return {"宝典", "<h3>我的群组</h3>" + threadList(groupThreads())};
    return {"群组", "<ul><li><a href=\"group.php?mod=my\">宝典</a></li></ul>"};
}

ForumPage forumNewThreadPage(const std::string& fid, bool loggedIn) {
    // Logged-out users get only a login prompt, whatever the fid.
    if (!loggedIn) return {"发表帖子", "<p>请先登录</p>"};
    // The fid lands in an attribute value, so it is escaped. The form posts back to forum.php by
    // GET.
    return {"发表帖子",
            "<form method=\"get\" action=\"forum.php\"><input type=\"hidden\" name=\"mod\" "
            "value=\"post\"><input type=\"hidden\" name=\"action\" value=\"newthread\">"
            "<input type=\"hidden\" name=\"fid\" value=\"" +
                escapeMarkup(fid) +
                "\"><p><input name=\"subject\" placeholder=\"标题\"></p><p><textarea "
                "name=\"message\" placeholder=\"内容\"></textarea></p><p><button "
                "type=\"submit\">发表帖子</button></p></form>"};
}

}  // namespace peers
