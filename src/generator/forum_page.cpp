#include "generator/forum_page.h"
