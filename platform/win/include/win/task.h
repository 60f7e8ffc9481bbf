#ifndef WIN_TASK_H
#define WIN_TASK_H

#include "types.h"

WIN_BEGIN_DECLS

WIN_END_DECLS

#endif
