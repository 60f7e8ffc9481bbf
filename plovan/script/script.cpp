// The script engine until its commands are built: a script that exists is
// opened and read to its end without acting on a line, so a connection
// whose entry names one still goes online.
#include "script/script.h"

#include "shell/shell.h"

void prepareScript(TtyInfo *tty, int kind)
{
    SettingsBlock *block = (SettingsBlock *)tty->settings;
    ScriptBlock *script = block ? (ScriptBlock *)block->scriptBlock : nullptr;
    if (!script)
        return;
    script->stop_requested = 0;
    script->linked = kind == SCRIPT_SERIAL ? 1 : 0;
}

int runScript(TtyInfo *tty, const char *path, const char *)
{
    if (!tty->script_active)
        return SCRIPT_STOPPED;
    FILE *f = fopen(path, "r");
    if (!f)
        return SCRIPT_NO_FILE;
    fclose(f);
    return SCRIPT_ENDED;
}
