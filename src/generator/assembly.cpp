#include "generator/assembly.h"
