#ifndef WIN_GDI_H
#define WIN_GDI_H

#include "types.h"

WIN_BEGIN_DECLS

WIN_END_DECLS

#endif
