#pragma once

#include <httplib.h>

#include <mutex>
#include <string>
#include <vector>

namespace peers {

// The speed-test documents the app reads before a test: the public service's configuration
// ("/speedtest-config.php", a "client" element with "isp", "lon" and "lat") and the account
// server's list of test servers ("/KVTWebApp/download/servers.xml"). Mount on a listener
// shared with the account service.
class SpeedTestDirectory {
public:
    struct Server {
        std::string sponsor;
        std::string lon, lat;  // as written in the document; empty leaves the attribute out
        std::string url;
    };

    SpeedTestDirectory();
    void mount(httplib::Server& server);

    // The client the configuration describes.
    void setClient(const std::string& isp, const std::string& lon, const std::string& lat);
    void setServers(std::vector<Server> servers);
    // Servers of the three providers around China, all pointing at one test server's upload
    // url (e.g. "http://127.0.0.2/speedtest/upload.php").
    void setDefaultServers(const std::string& uploadUrl);
    // A document given whole, in place of the generated one (empty: generated).
    void setConfigDocument(const std::string& xml);
    void setServersDocument(const std::string& xml);
    // An HTTP status other than 200 for a document (0: normal).
    void setConfigStatus(int status);
    void setServersStatus(int status);

    int configRequests() const;
    int serversRequests() const;

    std::string configXml() const;
    std::string serversXml() const;

private:
    mutable std::mutex m_mutex;
    std::string m_isp = "China Telecom", m_lon = "121.4737", m_lat = "31.2304";
    std::vector<Server> m_servers;
    std::string m_configOverride, m_serversOverride;
    int m_configStatus = 0, m_serversStatus = 0;
    int m_configRequests = 0, m_serversRequests = 0;
};

}  // namespace peers
