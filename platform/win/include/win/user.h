#ifndef WIN_USER_H
#define WIN_USER_H

#include "types.h"

WIN_BEGIN_DECLS

WIN_END_DECLS

#endif
