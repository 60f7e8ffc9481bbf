// Started by the loader tests: writes what it was given to $ARGDUMP_OUT, one
// item a line ("arg=", "cmdshow=", "stdin=null|other"), then stays for
// $ARGDUMP_STAY milliseconds. "fds=" lists its descriptors above 2. The file appears whole (written, then renamed).
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

static bool stdin_is_dev_null()
{
    struct stat in, null;
    return fstat(0, &in) == 0 && stat("/dev/null", &null) == 0 && S_ISCHR(in.st_mode) &&
           in.st_rdev == null.st_rdev;
}

int main(int argc, char **argv)
{
    const char *out = getenv("ARGDUMP_OUT");
    if (!out)
        return 1;
    std::string tmp = std::string(out) + ".part";
    FILE *f = fopen(tmp.c_str(), "w");
    if (!f)
        return 1;
    for (int i = 1; i < argc; i++)
        fprintf(f, "arg=%s\n", argv[i]);
    const char *show = getenv("PLOVAN_CMDSHOW");
    fprintf(f, "cmdshow=%s\n", show ? show : "");
    fprintf(f, "stdin=%s\n", stdin_is_dev_null() ? "null" : "other");
    fprintf(f, "fds=");
    if (DIR *d = opendir("/proc/self/fd")) {
        int own = dirfd(d);
        while (dirent *e = readdir(d)) {
            int fd = atoi(e->d_name);
            if (e->d_name[0] != '.' && fd > 2 && fd != own && fd != fileno(f))
                fprintf(f, "%d ", fd);
        }
        closedir(d);
    }
    fprintf(f, "\n");
    fclose(f);
    rename(tmp.c_str(), out);
    if (const char *stay = getenv("ARGDUMP_STAY"))
        usleep(useconds_t(atoi(stay)) * 1000);
    return 0;
}
