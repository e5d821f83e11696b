/*
 * Serves the forum's terms page as a list of HTML pieces: the head, one piece per section, and a
 * closing piece. httplib's content provider sends them one piece per call, with an optional pause
 * before every piece after the first. The default page is built once and shared; a title set
 * through setTitle makes a fresh page for each request. The pause waits on a condition variable
 * that the destructor signals, so a reply being streamed stops instead of sleeping on.
 */
#include "peers/ForumTerms.h"

#include <chrono>
#include <memory>
#include <vector>

#include "peers/Markup.h"

namespace peers {

namespace {

// Eight headings, so a page has ten pieces in all: head, eight sections, end.
const char* const kSections[] = {
    "总则",     "账号注册与使用", "用户行为规范", "论坛内容",
    "隐私保护", "知识产权",       "免责声明",     "条款的修改与终止",
};

// The head with the title comes first, then one section a piece, then the end.
std::vector<std::string> makePieces(const std::string& title) {
    std::vector<std::string> pieces;
    pieces.push_back(std::string("<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                                 "<meta name=\"viewport\" content=\"width=device-width\"><title>") +
                     title + "</title></head><body><h2>" + ForumTerms::kTitle + "</h2>");
    int n = 1;
    for (const char* section : kSections) {
        // n numbers the sections from 1 and labels their paragraphs n.p; for example, the third
        // section's second paragraph is "3.2".
        std::string s = "<h3>第" + std::to_string(n) + "条 " + section + "</h3>";
        for (int p = 1; p <= 4; ++p)
            s += "<p>" + std::to_string(n) + "." + std::to_string(p) +
                 " 用户在使用 Talvor 及其论坛时，应当遵守国家法律法规和本条款的规定。"
                 "本软件为视频监控系统的安装人员提供网络摄像机测试、网络测速、镜头与存储计算"
                 "以及技术交流社区等服务。用户应对其账号下的一切行为负责，不得发布违法、"
                 "侵权或与安装技术无关的广告信息；对于违反本条款的内容，论坛有权删除并"
                 "暂停相关账号的使用。</p>";
        pieces.push_back(s);
        ++n;
    }
    pieces.push_back("<p>本条款自发布之日起生效。</p></body></html>");
    return pieces;
}

const std::vector<std::string>& pieces() {
    // Built with kTitle on first use and shared by every request that has no custom title.
    static const std::vector<std::string> all = makePieces(ForumTerms::kTitle);
    return all;
}

}  // namespace

ForumTerms::ForumTerms() = default;

// m_closing is set under the lock before the notify, so a waiter in pause either sees it before
// waiting or is woken by the notify.
ForumTerms::~ForumTerms() {
    {
        std::lock_guard lock(m_mutex);
        m_closing = true;
    }
    m_wake.notify_all();
}

bool ForumTerms::pause() {
    std::unique_lock lock(m_mutex);
    // wait_for returns the predicate's value, which is true once closing. The result is therefore
    // false on closing and true when the delay ran out; with a delay of 0 it returns at once.
    return !m_wake.wait_for(lock, std::chrono::milliseconds(m_delayMs.load()),
                            [this] { return m_closing; });
}

void ForumTerms::setTitle(const std::string& title) {
    std::lock_guard lock(m_mutex);
    // Empty is stored as empty, and the handler reads that as "use the shared default pages".
    m_title = title.empty() ? std::string() : escapeMarkup(title);
}

void ForumTerms::mount(httplib::Server& server) {
    // A provider of known length: the library compresses chunked replies for clients that
    // accept it, and its compressor holds everything back until the end.
    server.Get("/forum/provisions.html", [this](const httplib::Request&, httplib::Response& res) {
        // The title is copied under the lock, and the pages are built outside it.
        std::string title;
        {
            std::lock_guard lock(m_mutex);
            title = m_title;
        }
        // The provider lambda shares ownership of the pieces, keeping them alive across its calls
        // after the handler has returned.
        auto page = std::make_shared<const std::vector<std::string>>(
            title.empty() ? pieces() : makePieces(title));
        // The exact byte total goes out as the content length.
        size_t total = 0;
        for (const auto& p : *page) total += p.size();
        res.set_content_provider(total, "text/html;charset=utf-8",
                                 [this, page](size_t offset, size_t, httplib::DataSink& sink) {
                                     // offset counts the bytes sent so far: it says which piece is
                                     // next.
                                     const int count = int(page->size());
                                     size_t sent = 0;
                                     int next = 0;
                                     // Skips whole pieces until their sizes reach offset. For
                                     // example, with pieces of 100, 300 and 200 bytes and an
                                     // offset of 400, sent becomes 100 and then 400, so next is 2
                                     // and the third piece goes out.
                                     while (next < count && sent < offset)
                                         sent += (*page)[size_t(next++)].size();
                                     // Every piece has been sent: false ends the reply.
                                     if (next >= count) return false;
                                     // No pause before the first piece. A pause cut short by the
                                     // destructor aborts the reply.
                                     if (next > 0 && m_delayMs > 0 && !pause()) return false;
                                     const std::string& p = (*page)[size_t(next)];
                                     return sink.write(p.data(), p.size());
                                 });
    });
}

}  // namespace peers
