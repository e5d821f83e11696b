#pragma once

#include <QHash>
#include <QString>
#include <QUrl>
#include <memory>

#include "platform/foundation/XmlParser.h"

namespace nettools {

// The provider as the configuration names it, normalised to "Telecom", "Unicom", "Mobile"
// or "Other" (case-sensitive tests, in that order).
QString normalizeIsp(const QString& isp);
// Whether a server of `sponsor` serves the normalised provider `isp` (empty: none does).
bool sponsorQualifies(const QString& isp, const QString& sponsor);
// Degrees to radians, in double precision rounded to 32 bits.
float rad(float degrees);
// Great-circle distance in km on a sphere of radius 6378.137 km (haversine).
float getDistanceWith(float lon1, float lat1, float lon2, float lat2);
// An XML attribute read as a float: a missing or non-numeric one reads as 0.
float attributeFloat(const QHash<QString, QString>& attributes, const QString& name);

// What a selection keeps: the provider, the position and the chosen server. A run starts
// from the values the run before it left.
struct SelectionValues {
    QString isp;
    QString sponsor;
    QString urlServer;
    float lon = 0, lat = 0;
    float lonTemp = 0, latTemp = 0;
    float dis = 10000;
};

// One test-server selection: the configuration document, then the server list, the nearest
// qualifying server kept. Runs on the thread that calls speedTest().
class ServerSelection : public platform::XmlParserDelegate {
public:
    explicit ServerSelection(const SelectionValues& start = {}) : m_values(start) {}

    // True when the server list was read to its end (the hand-over to the latency phase).
    bool speedTest(const QUrl& configUrl, const QUrl& serversUrl);
    // The same over documents already at hand (tests).
    bool speedTestWithData(const QByteArray& config, const QByteArray& servers);

    const SelectionValues& values() const { return m_values; }
    bool handedOver() const { return m_handedOver; }

    void parser_didStartElement_namespaceURI_qualifiedName_attributes(
        platform::XmlParser* parser, const QString& elementName, const QString& namespaceURI,
        const QString& qualifiedName, const QHash<QString, QString>& attributes) override;
    void parserDidEndDocument(platform::XmlParser* parser) override;

private:
    bool run(platform::XmlParser& config, platform::XmlParser& servers);

    SelectionValues m_values;
    platform::XmlParser* m_xmlParserConfig = nullptr;
    platform::XmlParser* m_xmlParserServers = nullptr;
    bool m_handedOver = false;
};

}  // namespace nettools
