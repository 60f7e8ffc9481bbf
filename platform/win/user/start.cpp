#include "backend.h"
#include "userstate.h"

void dlg_register_class();
void ctl_register_classes();

// Done at the first call that needs windows (RegisterClass, CreateWindow, a
// message loop): the Qt side and the layer's own window classes.
void user_start()
{
    UserState &s = user();
    if (s.started)
        return;
    s.started = true;
    s.keys[VK_NUMLOCK] = s.async_keys[VK_NUMLOCK] = 0x01; // Num Lock starts on, as on a PC
    backend_start();
    ctl_register_classes();
    dlg_register_class();
}
