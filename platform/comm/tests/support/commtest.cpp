#include "commtest.h"
