// Placeholder so the folder builds until the number forms land.
#include "textio/number_format.h"
