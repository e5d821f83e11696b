/*
 * Picks the nearest test server whose sponsor serves the client's provider, by feeding two XML
 * documents through one parser delegate. run() parses the configuration first, which sets the
 * client's normalised provider and position, then resets the best distance and parses the server
 * list. Each qualifying server is compared by haversine distance, and only a strictly closer one
 * replaces the kept URL. The end-of-document callback reports success only for the server-list
 * parser.
 */
#include "nettools/ServerSelection.h"

#include <cmath>

#include "nettools/SpeedGauge.h"

namespace nettools {

// The checks are case-sensitive and run in this order, so "TELECOM" falls to "Other", and a name
// containing both "telecom" and "mobile" becomes "Telecom".
QString normalizeIsp(const QString& isp) {
    auto has = [&isp](const char* a, const char* b) {
        return isp.contains(QLatin1String(a)) || isp.contains(QLatin1String(b));
    };
    if (has("telecom", "Telecom")) return QStringLiteral("Telecom");
    if (has("unicom", "Unicom")) return QStringLiteral("Unicom");
    if (has("mobile", "Mobile")) return QStringLiteral("Mobile");
    return QStringLiteral("Other");
}

bool sponsorQualifies(const QString& isp, const QString& sponsor) {
    // Leaving off the first letter lets both "Telecom" and "telecom" match. For "Other", every
    // sponsor qualifies; any other provider string, including an empty one, matches no server.
    if (isp == QLatin1String("Telecom")) return sponsor.contains(QLatin1String("elecom"));
    if (isp == QLatin1String("Unicom")) return sponsor.contains(QLatin1String("nicom"));
    if (isp == QLatin1String("Mobile")) return sponsor.contains(QLatin1String("obile"));
    return isp == QLatin1String("Other");
}

float rad(float degrees) {
    return float(double(degrees) * M_PI / 180.0);
}

float getDistanceWith(float lon1, float lat1, float lon2, float lat2) {
    const float a = rad(lat1) - rad(lat2);
    const float b = rad(lon1) - rad(lon2);
    const double sa = std::sin(double(a) / 2.0), sb = std::sin(double(b) / 2.0);
    const double h = sa * sa + std::cos(double(rad(lat1))) * std::cos(double(rad(lat2))) * sb * sb;
    // Haversine: h = sin²(Δlat/2) + cos(lat1)·cos(lat2)·sin²(Δlon/2), and the central angle is
    // 2·asin(√h). The same point twice gives 0 km.
    const float s = float(2.0 * std::asin(std::sqrt(h)));
    return float(double(s) * 6378.137);
}

float attributeFloat(const QHash<QString, QString>& attributes, const QString& name) {
    return gauge::leadingFloat(attributes.value(name));
}

void ServerSelection::parser_didStartElement_namespaceURI_qualifiedName_attributes(
    platform::XmlParser*, const QString& elementName, const QString&, const QString&,
    const QHash<QString, QString>& attributes) {
    // One handler for both documents: a "client" or "server" counts wherever it stands.
    if (elementName == QLatin1String("client")) {
        m_values.isp = normalizeIsp(attributes.value(QStringLiteral("isp")));
        m_values.lon = attributeFloat(attributes, QStringLiteral("lon"));
        m_values.lat = attributeFloat(attributes, QStringLiteral("lat"));
    } else if (elementName == QLatin1String("server")) {
        m_values.sponsor = attributes.value(QStringLiteral("sponsor"));
        m_values.lonTemp = attributeFloat(attributes, QStringLiteral("lon"));
        m_values.latTemp = attributeFloat(attributes, QStringLiteral("lat"));
        // The server's position is stored even when its sponsor does not qualify; only the
        // comparison below is skipped.
        if (!sponsorQualifies(m_values.isp, m_values.sponsor)) return;
        const float d =
            getDistanceWith(m_values.lon, m_values.lat, m_values.lonTemp, m_values.latTemp);
        // The comparison is strict, so among servers at equal distance the first listed wins. If
        // no server qualifies, urlServer keeps whatever it held before.
        if (d < m_values.dis) {
            m_values.dis = d;
            m_values.urlServer = attributes.value(QStringLiteral("url"));
        }
    }
}

void ServerSelection::parserDidEndDocument(platform::XmlParser* parser) {
    // The configuration parser's end is ignored, so only a server list read to its end hands over.
    if (parser == m_xmlParserServers) m_handedOver = true;
}

bool ServerSelection::run(platform::XmlParser& config, platform::XmlParser& servers) {
    m_handedOver = false;
    m_xmlParserConfig = &config;
    config.setDelegate(this);
    config.parse();  // a failure keeps what was read before it
    // The reset comes after the configuration pass, so the client's position is known before any
    // distance is measured. A server farther than 10000 km is never chosen.
    m_values.dis = 10000;
    m_xmlParserServers = &servers;
    servers.setDelegate(this);
    servers.parse();
    // The pointers are cleared because the parsers passed in may be locals of the caller that end
    // after this returns.
    m_xmlParserConfig = m_xmlParserServers = nullptr;
    return m_handedOver;
}

bool ServerSelection::speedTest(const QUrl& configUrl, const QUrl& serversUrl) {
    platform::XmlParser config(configUrl);
    platform::XmlParser servers(serversUrl);
    return run(config, servers);
}

bool ServerSelection::speedTestWithData(const QByteArray& configData,
                                        const QByteArray& serversData) {
    platform::XmlParser config(configData);
    platform::XmlParser servers(serversData);
    return run(config, servers);
}

}  // namespace nettools
