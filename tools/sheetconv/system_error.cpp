/*
 * Returns the system's message for an errno value in the user's message language, encoded as
 * UTF-8, through a locale built once; when no locale can be made, plain strerror answers.
 */
#include "system_error.h"

#include <cstring>
#include <locale.h>

std::string systemErrorText(int error)
{
    // Made once: the environment does not change during a run.
    static const locale_t messages = [] {
        locale_t base = ::newlocale(LC_MESSAGES_MASK, "", locale_t(0));
        if (!base)
            base = ::newlocale(LC_MESSAGES_MASK, "C", locale_t(0));
        locale_t utf8 = base ? ::newlocale(LC_CTYPE_MASK, "C.UTF-8", base) : locale_t(0);
        return utf8 ? utf8 : base;
    }();
    if (!messages)
        return std::strerror(error);
    return ::strerror_l(error, messages);
}
