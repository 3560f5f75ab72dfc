// Placeholder: the text routines are being written.
#include "text/text.h"
