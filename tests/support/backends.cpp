#include "support/backends.h"
