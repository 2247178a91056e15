#pragma once

#include <optional>
#include <string>
#include <string_view>

// A forward scanner over raw XML text, for parts too large to hold as a DOM:
// it finds where each piece of markup ends and reads a tag's name and
// attributes, so that untouched markup can be copied byte for byte.
namespace xml_scan {

constexpr std::size_t npos = std::string_view::npos;

enum class Kind { Start, End, Empty, Other };  // Other: comment, CDATA, PI, declaration

struct Tag {
    Kind kind = Kind::Other;
    std::string_view raw;   // from '<' to '>'
    std::string_view name;  // qualified name, prefix included
};

// One past the '>' of the markup that starts at xml[at] == '<'; npos when it never ends.
std::size_t markupEnd(std::string_view xml, std::size_t at);

Tag readTag(std::string_view raw);

std::string_view localName(std::string_view qualifiedName);
// "x:" for "x:row", "" for "row".
std::string_view prefixOf(std::string_view qualifiedName);

// The value as written (entities not expanded).
std::optional<std::string_view> attribute(std::string_view rawTag, std::string_view name);

// The start tag without the named attribute.
std::string withoutAttribute(std::string_view rawTag, std::string_view name);

// The start tag with the named attribute set to `value` (escaped here):
// replaced where it stands, else added at the tag's end.
std::string withAttribute(std::string_view rawTag, std::string_view name, std::string_view value);

// One past the end of the element whose start tag spans [tagBegin, tagEnd);
// npos when the document ends first.
std::size_t elementEnd(std::string_view xml, std::size_t tagBegin, std::size_t tagEnd);

// Text content with the predefined and numeric entities expanded.
std::string unescape(std::string_view text);

void appendEscaped(std::string &out, std::string_view text);

} // namespace xml_scan
