#include "fixture.h"

#include "passwd.h"

#include <windows.h>

#include <sys/stat.h>
#include <unistd.h>

namespace ferrix_test {

namespace {

HINSTANCE english()
{
    static HINSTANCE lib = nullptr;
    if (!lib) {
        HINSTANCE h = LoadLibrary("english.dll");
        if (uintptr_t(h) >= 32)
            lib = h;
    }
    return lib;
}

void r_send(void *ctx, const char *b, size_t n) { static_cast<Recorder *>(ctx)->control.append(b, n); }

int r_open(void *ctx, uint32_t addr, uint16_t port)
{
    auto *r = static_cast<Recorder *>(ctx);
    if (r->refuseData)
        return -1;
    r->dataOpen = true;
    r->opens++;
    r->lastAddr = addr;
    r->lastPort = port;
    return 0;
}

int r_data(void *ctx, const char *b, size_t n)
{
    static_cast<Recorder *>(ctx)->data.append(b, n);
    return 0;
}

void r_close_data(void *ctx) { static_cast<Recorder *>(ctx)->dataOpen = false; }
void r_close(void *ctx) { static_cast<Recorder *>(ctx)->controlClosed = true; }
void r_log(void *ctx, const char *line) { static_cast<Recorder *>(ctx)->logs.push_back(line); }

int r_string(void *, unsigned id, char *buf, int cb) { return LoadString(english(), id, buf, cb); }

} // namespace

ferrix::Sink recording_sink(Recorder &r)
{
    return ferrix::Sink{&r, r_send, r_open, r_data, r_close_data, r_close, r_log, r_string};
}

Tree::Tree()
{
    root = tmp.path();
    for (const char *d : {"pub", "pub/sub", "incoming", "outside"})
        mkdir((root + "/" + d).c_str(), 0755);
    write_file(root + "/pub/readme.txt", "hello\r\nworld\r\n");
    write_file(root + "/outside/secret.txt", "secret");
    symlink("../outside", (root + "/pub/escape").c_str());
    symlink("../outside/secret.txt", (root + "/pub/leak.txt").c_str());
    settings.profile = root + "/plovan.ini";
    settings.passwordFile = root + "/password";
    settings.startDirectory = root;
    settings.accessMode = ferrix::kModeLogin;
    std::string pub = root + "/pub", in = root + "/incoming";
    write_file(settings.profile, "[FTP Users]\ndefault=" + pub + "," + in + "\nbob=" + pub + "," + in +
                                     "\nstar=*," + in + "\nanonymous=" + pub + "," + in + "\n[TERM]\ndownload=" +
                                     root + "/incoming\n");
    ferrix::set_password(settings.passwordFile, "bob", "secret");
    std::string old = read_file(settings.passwordFile);
    write_file(settings.passwordFile, old + "carl:" + ferrix::scramble("pw12") + "\nnocolon\nstar:" + "");
    ferrix::set_password(settings.passwordFile, "star", "st4r");
}

std::string unescape(const std::string &s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        char n = s[++i];
        out += n == 'r' ? '\r' : n == 'n' ? '\n' : n == 't' ? '\t' : n;
    }
    return out;
}

} // namespace ferrix_test
