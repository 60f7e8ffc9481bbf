#ifndef WIN_CHARSET_H
#define WIN_CHARSET_H

#include "types.h"

WIN_BEGIN_DECLS

WIN_END_DECLS

#endif
