#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace platform {

// The old text property-list format, as far as the app reads it: a document that is one
// quoted string.
class PropertyList {
public:
    // Parses UTF-8 `data` holding a single quoted string, with white space and comments
    // around it allowed. Resolves the format's backslash escapes: \a \b \f \n \r \t \v,
    // up to three octal digits, \U with up to four hexadecimal digits (one UTF-16 unit),
    // and a backslash before any other character stands for that character.
    // Returns nothing for an unterminated string, text after it, or a document that is no
    // quoted string.
    static std::optional<QString> parseQuotedString(const QByteArray& data);
};

}  // namespace platform
