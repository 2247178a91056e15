#include "number_format.h"

#include <string>

namespace number_format {
namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool isDateLetter(char c)
{
    c = lower(c);
    return c == 'y' || c == 'm' || c == 'd' || c == 'h' || c == 's';
}

// [h], [mm], [ss]: elapsed time, a time format; any other bracket is a colour, condition or locale.
bool elapsedTime(std::string_view inside)
{
    if (inside.empty())
        return false;
    const char first = lower(inside[0]);
    if (first != 'h' && first != 'm' && first != 's')
        return false;
    for (const char c : inside) {
        if (lower(c) != first)
            return false;
    }
    return true;
}

} // namespace

Kind classify(std::string_view code)
{
    std::string rest;  // the section with what is skipped taken out, in lower case
    bool date = false, at = false, digits = false;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (c == ';')
            break;
        if (c == '"') {
            const std::size_t close = code.find('"', i + 1);
            if (close == std::string_view::npos)
                break;
            i = close;
        } else if (c == '[') {
            const std::size_t close = code.find(']', i + 1);
            if (close == std::string_view::npos)
                break;
            date = date || elapsedTime(code.substr(i + 1, close - i - 1));
            i = close;
        } else if (c == '\\' || c == '_' || c == '*') {
            ++i;  // the next character is a literal, a space's width or a fill
        } else if (c == '@') {
            at = true;
        } else if (c == '0' || c == '#' || c == '?') {
            digits = true;
        } else if (c != ' ') {
            rest += lower(c);
        }
    }
    if (rest == "general")
        return Kind::General;
    for (const char c : rest)
        date = date || isDateLetter(c);
    // "0.00E+00" holds no date letter; "General" was taken above.
    if (date)
        return Kind::Date;
    if (at && !digits)
        return Kind::Text;
    if (code.find_first_not_of(' ') == std::string_view::npos)
        return Kind::General;
    return Kind::Number;
}

Kind builtIn(unsigned id)
{
    if (id == 0)
        return Kind::General;
    if (id == 49)
        return Kind::Text;
    // 14-22 dates and times; 27-36 and 50-58 the Japanese (East Asian) dates
    // and times; 45-47 minutes and seconds.
    if ((id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58))
        return Kind::Date;
    return Kind::Number;
}

} // namespace number_format
