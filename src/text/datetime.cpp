#include "text/datetime.h"
