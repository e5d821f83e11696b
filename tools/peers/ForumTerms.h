#pragma once

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>

namespace peers {

// The forum's terms page "/forum/provisions.html": a titled page of several screens of text,
// sent in pieces with a pause between them, so a client can watch the load go on.
class ForumTerms {
public:
    static constexpr const char* kTitle = "服务条款";

    ForumTerms();
    ~ForumTerms();
    ForumTerms(const ForumTerms&) = delete;
    ForumTerms& operator=(const ForumTerms&) = delete;

    void mount(httplib::Server& server);

    // The page's title from now on, written as markup-escaped text (empty: kTitle).
    void setTitle(const std::string& title);
    // The pause before each piece after the first (milliseconds; 0 sends all at once).
    void setPieceDelay(int ms) { m_delayMs = ms; }
    int pieceDelay() const { return m_delayMs; }

private:
    // Waits out the pause; false once the stand-in is closing.
    bool pause();

    std::atomic<int> m_delayMs{0};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_closing = false;
    std::string m_title;
};

}  // namespace peers
