#include "common/prompts.h"

#include <cstdlib>

void endProgram(Prompts &prompts, const QString &message)
{
    prompts.endProgram(message);
    std::abort(); // an implementation that returned would let a fatal path run on
}
