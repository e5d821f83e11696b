#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QUrl>
#include <atomic>

namespace platform {

class XmlParser;

// Callbacks of a parse; they run on the thread that called parse().
class XmlParserDelegate {
public:
    virtual ~XmlParserDelegate() = default;
    virtual void parser_didStartElement_namespaceURI_qualifiedName_attributes(
        XmlParser* /*parser*/, const QString& /*elementName*/, const QString& /*namespaceURI*/,
        const QString& /*qualifiedName*/, const QHash<QString, QString>& /*attributes*/) {}
    // Only after a document was read to its end without error.
    virtual void parserDidEndDocument(XmlParser* /*parser*/) {}
    virtual void parser_parseErrorOccurred(XmlParser* /*parser*/, const QString& /*error*/) {}
};

// A streaming XML parser over QXmlStreamReader. Without namespace processing, element and
// attribute names are compared as they are written ("a:b" stays "a:b").
class XmlParser {
public:
    // Loads the document from the URL when parse() is called (a plain GET, 60 s time-out).
    explicit XmlParser(const QUrl& url);
    explicit XmlParser(const QByteArray& data);

    void setDelegate(XmlParserDelegate* delegate) { m_delegate = delegate; }
    XmlParserDelegate* delegate() const { return m_delegate; }

    // Loads (for a URL) and reads the whole document, calling the delegate; true when the
    // document was read to its end. Blocking: call it off the main thread for a URL.
    bool parse();
    // From a callback: stop after it returns; the parse then fails.
    void abortParsing() { m_aborted = true; }
    QString errorText() const { return m_error; }
    QUrl url() const { return m_url; }

private:
    QUrl m_url;
    QByteArray m_data;
    bool m_fromUrl = false;
    XmlParserDelegate* m_delegate = nullptr;
    std::atomic<bool> m_aborted{false};
    QString m_error;
};

}  // namespace platform
