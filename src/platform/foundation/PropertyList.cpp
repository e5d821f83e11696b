/*
 * Parses a text property-list document that holds one quoted string. The bytes are decoded as
 * UTF-8, white space and comments are skipped before and after the string, and its body is copied
 * one character at a time, with each backslash escape turned into the character it stands for. A
 * decode error, a missing opening quote, an unterminated string or trailing text all yield
 * nullopt.
 */
#include "platform/foundation/PropertyList.h"

#include <QStringDecoder>

namespace platform {

namespace {

// Gives the digit's value for 0-9, a-f and A-F and -1 otherwise, so callers use it both as a test
// and as the value.
int hexValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

bool isOctal(QChar c) {
    return c.unicode() >= '0' && c.unicode() <= '7';
}

// Skips white space and both kinds of comment; false on a comment left open.
bool skipSpace(const QString& s, qsizetype& i) {
    // A line comment stops at the line break, which the next pass skips as space. A line comment
    // reaching the end of the text is fine, while an unclosed block comment fails.
    while (i < s.size()) {
        if (s[i].isSpace()) {
            ++i;
        } else if (s[i] == u'/' && i + 1 < s.size() && s[i + 1] == u'/') {
            while (i < s.size() && s[i] != u'\n' && s[i] != u'\r') ++i;
        } else if (s[i] == u'/' && i + 1 < s.size() && s[i + 1] == u'*') {
            const qsizetype end = s.indexOf(QStringLiteral("*/"), i + 2);
            if (end < 0) return false;
            i = end + 2;
        } else {
            break;
        }
    }
    return true;
}

}  // namespace

std::optional<QString> PropertyList::parseQuotedString(const QByteArray& data) {
    // A stateless decoder with hasError makes any invalid UTF-8 sequence reject the whole
    // document.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString s = decoder.decode(data);
    if (decoder.hasError()) return std::nullopt;

    qsizetype i = 0;
    if (!skipSpace(s, i) || i >= s.size() || s[i] != u'"') return std::nullopt;
    ++i;
    QString out;
    bool closed = false;
    while (i < s.size()) {
        const QChar c = s[i++];
        if (c == u'"') {
            closed = true;
            break;
        }
        if (c != u'\\') {
            out += c;
            continue;
        }
        // A backslash as the last character leaves the string unterminated.
        if (i >= s.size()) return std::nullopt;
        const QChar e = s[i++];
        switch (e.unicode()) {
            case 'a':
                out += QChar(0x07);
                break;
            case 'b':
                out += QChar(0x08);
                break;
            case 'f':
                out += QChar(0x0C);
                break;
            case 'n':
                out += QChar(0x0A);
                break;
            case 'r':
                out += QChar(0x0D);
                break;
            case 't':
                out += QChar(0x09);
                break;
            case 'v':
                out += QChar(0x0B);
                break;
            case 'U': {
                int value = 0;
                int digits = 0;
                // At most four hex digits are read; for example \U00e9x gives U+00E9 followed by a
                // plain x.
                while (digits < 4 && i < s.size() && hexValue(s[i]) >= 0) {
                    value = value * 16 + hexValue(s[i++]);
                    ++digits;
                }
                // With no digit at all the escape is just the letter.
                out += digits ? QChar(char16_t(value)) : e;
                break;
            }
            default:
                if (isOctal(e)) {
                    int value = e.unicode() - '0';
                    // Up to three octal digits in all. For example, \101 gives 65 ('A'), and \777
                    // gives 511, which the mask cuts to 255.
                    for (int n = 1; n < 3 && i < s.size() && isOctal(s[i]); ++n)
                        value = value * 8 + (s[i++].unicode() - '0');
                    // Bytes above ASCII are taken as Latin-1.
                    out += QChar(char16_t(value & 0xFF));
                } else {
                    out += e;
                }
        }
    }
    if (!closed) return std::nullopt;
    // Only white space or comments may follow the closing quote; any other text, or an open block
    // comment, fails the parse.
    if (!skipSpace(s, i) || i != s.size()) return std::nullopt;
    return out;
}

}  // namespace platform
