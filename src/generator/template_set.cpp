#include "generator/template_set.h"
