#ifndef WIN_KERNEL_H
#define WIN_KERNEL_H

#include "types.h"

WIN_BEGIN_DECLS

DWORD GetVersion(void);

WIN_END_DECLS

#endif
