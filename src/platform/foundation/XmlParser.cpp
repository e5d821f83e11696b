/*
 * Runs one parse over bytes given at construction or fetched by a blocking GET, and passes each
 * start element to the delegate. Every failure (bad URL, transport, abort, reader error or a
 * document without an element) sets errorText and is reported through parser_parseErrorOccurred.
 * Only a clean read ends with parserDidEndDocument. Each call resets the abort flag and the error,
 * so the same parser can run again.
 */
#include "platform/foundation/XmlParser.h"

#include <QXmlStreamReader>

#include "platform/foundation/UrlSession.h"

namespace platform {

XmlParser::XmlParser(const QUrl& url) : m_url(url), m_fromUrl(true) {}

XmlParser::XmlParser(const QByteArray& data) : m_data(data) {}

bool XmlParser::parse() {
    m_aborted = false;
    m_error.clear();
    QByteArray data = m_data;
    if (m_fromUrl) {
        if (!m_url.isValid() || m_url.isEmpty()) {
            m_error = QStringLiteral("invalid URL");
            if (m_delegate) m_delegate->parser_parseErrorOccurred(this, m_error);
            return false;
        }
        UrlRequest request;
        request.url = m_url;
        // Only a transport failure stops here; an error status still hands its body to the reader,
        // which may then fail on it.
        const UrlResponse response = UrlSession::sendSynchronousRequest(request);
        if (!response.transportOk) {
            m_error = response.errorText;
            if (m_delegate) m_delegate->parser_parseErrorOccurred(this, m_error);
            return false;
        }
        data = response.body;
    }

    QXmlStreamReader reader(data);
    // Names stay as written, so the delegate gets the qualified name as both name arguments and an
    // empty namespace URI.
    reader.setNamespaceProcessing(false);
    bool sawElement = false;
    // m_aborted is checked between tokens, so abortParsing from a callback stops the loop once
    // that callback returns.
    while (!reader.atEnd() && !m_aborted) {
        reader.readNext();
        if (reader.isStartElement()) {
            sawElement = true;
            QHash<QString, QString> attributes;
            for (const QXmlStreamAttribute& a : reader.attributes())
                attributes.insert(a.qualifiedName().toString(), a.value().toString());
            if (m_delegate) {
                const QString name = reader.qualifiedName().toString();
                m_delegate->parser_didStartElement_namespaceURI_qualifiedName_attributes(
                    this, name, QString(), name, attributes);
            }
        }
    }
    // An abort takes precedence over a reader error, and input that ends cleanly without any
    // element still fails.
    if (m_aborted) {
        m_error = QStringLiteral("aborted");
    } else if (reader.hasError()) {
        m_error = reader.errorString();
    } else if (!sawElement) {
        m_error = QStringLiteral("no document element");
    }
    if (!m_error.isEmpty()) {
        if (m_delegate) m_delegate->parser_parseErrorOccurred(this, m_error);
        return false;
    }
    if (m_delegate) m_delegate->parserDidEndDocument(this);
    return true;
}

}  // namespace platform
