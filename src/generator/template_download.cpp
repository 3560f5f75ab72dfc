#include "generator/template_download.h"
