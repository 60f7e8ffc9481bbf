#ifndef WIN_PROFILE_H
#define WIN_PROFILE_H

#include "types.h"

WIN_BEGIN_DECLS

WIN_END_DECLS

#endif
