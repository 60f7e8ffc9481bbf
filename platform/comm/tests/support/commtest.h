// What the communications tests share: see commtest.cpp.
#ifndef COMMTEST_H
#define COMMTEST_H
#include "qrxengine.h"
#endif
