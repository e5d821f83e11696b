// The forum's avatar pictures: a JPEG per user that has one, the "noavatar" GIFs, and the
// forum's HTML error page (status 200) for an avatar that is missing.
#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QString>
#include <regex>

#include "peers/Forum.h"

namespace peers {

namespace {

// GIF89a, 1 × 1, a two-colour global table; the pixel is colour 0. Qt writes no GIF, so the
// bytes are written out here.
std::string onePixelGif(unsigned char r, unsigned char g, unsigned char b) {
    const unsigned char bytes[] = {'G',  'I', 'F',  '8',  '9', 'a',  // header
                                   1,    0,   1,    0,               // 1 × 1
                                   0x80, 0,   0,  // global table of 2 colours, background 0
                                   r,    g,   b,    0,    0,   0,                // the table
                                   0x2C, 0,   0,    0,    0,   1,   0, 1, 0, 0,  // image descriptor
                                   2,    2,   0x44, 0x01, 0,  // LZW: clear, colour 0, end
                                   0x3B};                     // trailer
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

}  // namespace

std::string Forum::noAvatarGif(const std::string& size) {
    if (size == "big") return onePixelGif(0xC0, 0xC0, 0xC0);
    if (size == "middle") return onePixelGif(0x80, 0x80, 0x80);
    return {};
}

QColor Forum::avatarColor(const std::string& uid) {
    return QColor::fromHsv(int(std::hash<std::string>{}(uid) % 360), 200, 220);
}

std::string Forum::avatarJpeg(const std::string& uid, const std::string& size) {
    const int side = size == "big" ? 120 : size == "middle" ? 48 : 24;
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(avatarColor(uid));
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return data.toStdString();
}

void Forum::addAvatar(const std::string& uid) {
    std::lock_guard lock(m_mutex);
    m_avatars.insert(QString::fromStdString(uid).rightJustified(9, '0').toStdString());
}

std::vector<std::string> Forum::avatarRequests() const {
    std::lock_guard lock(m_mutex);
    return m_avatarRequests;
}

void Forum::clearAvatarRequests() {
    std::lock_guard lock(m_mutex);
    m_avatarRequests.clear();
}

void Forum::mountAvatars(httplib::Server& server) {
    server.Get(R"(/forum/uc_server/data/avatar/(.+))", [this](const httplib::Request& req,
                                                              httplib::Response& res) {
        static const std::regex shape(
            R"(^/forum/uc_server/data/avatar/([^/]{3})/([^/]{2})/([^/]{2})/([^/]{2})_avatar_([a-z]+)\.jpg$)");
        std::smatch m;
        bool known = false;
        std::string uid, size;
        {
            std::lock_guard lock(m_mutex);
            m_avatarRequests.push_back(req.path);
            if (std::regex_match(req.path, m, shape)) {
                uid = m[1].str() + m[2].str() + m[3].str() + m[4].str();
                size = m[5].str();
                known = m_avatars.count(uid) > 0;
            }
        }
        if (known) {
            res.set_content(avatarJpeg(uid, size), "image/jpeg");
            return;
        }
        // As the real forum does: an error page with status 200.
        res.set_content(page("提示信息", "<p>抱歉，您访问的头像不存在。</p>", userOf(req)),
                        "text/html;charset=utf-8");
    });
    server.Get(R"(/forum/uc_server/images/noavatar_([a-z]+)\.gif)",
               [this](const httplib::Request& req, httplib::Response& res) {
                   {
                       std::lock_guard lock(m_mutex);
                       m_avatarRequests.push_back(req.path);
                   }
                   const std::string gif = noAvatarGif(req.matches[1].str());
                   if (gif.empty()) {
                       res.status = 404;
                       return;
                   }
                   res.set_content(gif, "image/gif");
               });
}

}  // namespace peers
