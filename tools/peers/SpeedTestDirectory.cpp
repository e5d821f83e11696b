/*
 * Serves two XML documents through an httplib server. mount() registers one GET handler per
 * document; each request is counted, then answered either with a status set beforehand or with
 * configXml() or serversXml(). Those build the document from the client fields and the server
 * list, unless a whole document was given in its place. Setters, counters and generators share one
 * mutex, so tests can change settings while requests are being served.
 */
#include "peers/SpeedTestDirectory.h"

#include "peers/Markup.h"

namespace peers {

SpeedTestDirectory::SpeedTestDirectory() = default;

void SpeedTestDirectory::setClient(const std::string& isp, const std::string& lon,
                                   const std::string& lat) {
    std::lock_guard lock(m_mutex);
    m_isp = isp;
    m_lon = lon;
    m_lat = lat;
}

void SpeedTestDirectory::setServers(std::vector<Server> servers) {
    std::lock_guard lock(m_mutex);
    m_servers = std::move(servers);
}

// Replaces any list set before with four entries that all carry the given url; the coordinates are
// in the order of Server's fields: longitude first, then latitude.
void SpeedTestDirectory::setDefaultServers(const std::string& url) {
    setServers({
        {"China Unicom Beijing", "116.4074", "39.9042", url},
        {"China Telecom Shanghai", "121.4737", "31.2304", url},
        {"China Mobile Guangzhou", "113.2644", "23.1291", url},
        {"China Telecom Chengdu", "104.0665", "30.5723", url},
    });
}

void SpeedTestDirectory::setConfigDocument(const std::string& xml) {
    std::lock_guard lock(m_mutex);
    m_configOverride = xml;
}

void SpeedTestDirectory::setServersDocument(const std::string& xml) {
    std::lock_guard lock(m_mutex);
    m_serversOverride = xml;
}

void SpeedTestDirectory::setConfigStatus(int status) {
    std::lock_guard lock(m_mutex);
    m_configStatus = status;
}

void SpeedTestDirectory::setServersStatus(int status) {
    std::lock_guard lock(m_mutex);
    m_serversStatus = status;
}

int SpeedTestDirectory::configRequests() const {
    std::lock_guard lock(m_mutex);
    return m_configRequests;
}

int SpeedTestDirectory::serversRequests() const {
    std::lock_guard lock(m_mutex);
    return m_serversRequests;
}

std::string SpeedTestDirectory::configXml() const {
    std::lock_guard lock(m_mutex);
    // Setting an override to an empty string goes back to the generated text.
    if (!m_configOverride.empty()) return m_configOverride;
    // The three client values are escaped, so a quote or ampersand in them cannot break the
    // attribute they sit in.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<settings>\n<client ip=\"127.0.0.1\" "
           "lat=\"" +
           escapeMarkup(m_lat) + "\" lon=\"" + escapeMarkup(m_lon) + "\" isp=\"" + escapeMarkup(m_isp) +
           "\" country=\"CN\"/>\n<times dl1=\"5000000\" ul1=\"1000000\"/>\n</settings>\n";
}

std::string SpeedTestDirectory::serversXml() const {
    std::lock_guard lock(m_mutex);
    if (!m_serversOverride.empty()) return m_serversOverride;
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<settings>\n<servers>\n";
    // Ids are given from 1 in list order and rebuilt on every call, so the third server always
    // gets id="3".
    int id = 1;
    for (const Server& s : m_servers) {
        xml += "<server url=\"" + escapeMarkup(s.url) + "\"";
        if (!s.lat.empty()) xml += " lat=\"" + escapeMarkup(s.lat) + "\"";
        if (!s.lon.empty()) xml += " lon=\"" + escapeMarkup(s.lon) + "\"";
        xml += " sponsor=\"" + escapeMarkup(s.sponsor) + "\" id=\"" + std::to_string(id++) + "\"/>\n";
    }
    xml += "</servers>\n</settings>\n";
    return xml;
}

void SpeedTestDirectory::mount(httplib::Server& server) {
    // serve(true) builds the handler for the configuration and serve(false) the one for the server
    // list; the flag picks both the counter and the status.
    auto serve = [this](bool config) {
        return [this, config](const httplib::Request&, httplib::Response& res) {
            int status;
            {
                std::lock_guard lock(m_mutex);
                ++(config ? m_configRequests : m_serversRequests);
                status = config ? m_configStatus : m_serversStatus;
            }
            // Both 0 and 200 mean normal. With setConfigStatus(503), a request still counts, then
            // gets 503 and the text "unavailable".
            if (status && status != 200) {
                res.status = status;
                res.set_content("unavailable", "text/plain");
                return;
            }
            // Called after the lock above is released, because configXml() and serversXml() take
            // the same non-recursive mutex themselves.
            res.set_content(config ? configXml() : serversXml(), "application/xml");
        };
    };
    server.Get("/speedtest-config.php", serve(true));
    server.Get("/KVTWebApp/download/servers.xml", serve(false));
}

}  // namespace peers
