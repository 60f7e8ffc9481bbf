/* The Windows-style layer: everything a program of this system calls. */
#ifndef WINDOWS_H
#define WINDOWS_H

#include "win/types.h"
#include "win/kernel.h"
#include "win/resource.h"
#include "win/menu.h"
#include "win/profile.h"
#include "win/charset.h"
#include "win/gdi.h"
#include "win/user.h"
#include "win/dialog.h"
#include "win/clipboard.h"
#include "win/shellapi.h"
#include "win/commdlg.h"
#include "win/dlgs.h"
#include "win/controls.h"
#include "win/task.h"
#include "win/layer.h"

#endif
