// Ferrix against vsftpd on the same machine, both in active mode on
// loopback: RETR of a 500 MB file with curl (SendPacket at its largest and
// at the default) and 200 sequential login+LIST+QUIT cycles. Figures and
// ratios, measured in the same run; no pass mark.
#include "program.h"

#include <windows.h>

#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>

using namespace ferrix_test;

namespace {

constexpr off_t kBigFile = 500LL << 20;
constexpr int kCycles = 200;
constexpr int kListedFiles = 5;
constexpr double kMegabyte = 1e6;

using Clock = std::chrono::steady_clock;

const char kVsftpd[] = "/usr/sbin/vsftpd";
bool g_failed = false; // a run that could not measure fails the test

void fail(benchmark::State &state, const char *why)
{
    g_failed = true;
    state.SkipWithError(why);
}

// The files both servers serve: a 500 MB file (sparse: the disk is not what
// is measured) and a few small ones to list.
struct Files {
    TempDir tmp;
    std::string root = tmp.path() + "/root";
    Files()
    {
        mkdir(root.c_str(), 0755);
        chmod(tmp.path().c_str(), 0755);
        std::string big = root + "/big.bin";
        FILE *f = std::fopen(big.c_str(), "w");
        if (f) {
            if (ftruncate(fileno(f), kBigFile) != 0)
                std::perror("ftruncate");
            std::fclose(f);
        }
        for (int i = 0; i < kListedFiles; ++i)
            write_file(root + "/f" + std::to_string(i) + ".txt", "listed\n");
    }
};

Files &files()
{
    static Files f;
    return f;
}

// vsftpd with a configuration of its own: anonymous, read-only, PORT only.
struct Vsftpd {
    int port = free_port();
    pid_t pid = -1;
    Vsftpd()
    {
        const Files &f = files();
        std::string empty = f.tmp.path() + "/empty", conf = f.tmp.path() + "/vsftpd.conf";
        mkdir(empty.c_str(), 0755);
        std::string text = "listen=YES\nlisten_address=127.0.0.1\nlisten_port=" + std::to_string(port) +
                           "\nbackground=NO\nanonymous_enable=YES\nanon_root=" + f.root +
                           "\nno_anon_password=YES\nlocal_enable=NO\nwrite_enable=NO\npasv_enable=NO\n"
                           "port_enable=YES\nconnect_from_port_20=YES\nsecure_chroot_dir=" +
                           empty +
                           "\nseccomp_sandbox=NO\nisolate=NO\nisolate_network=NO\nxferlog_enable=NO\n"
                           "dirmessage_enable=NO\nuse_localtime=YES\nmax_clients=0\nmax_per_ip=0\n";
        if (getuid() != 0)
            text += "run_as_launching_user=YES\n";
        write_file(conf, text);
        pid = spawn_program(kVsftpd, {conf}, f.tmp.path() + "/vsftpd.out", f.tmp.path() + "/vsftpd.err");
        eventually([&] { return run_tool({"curl", "-s", "-o", "/dev/null", url("")}, nullptr, 5) == 0; }, 10000);
    }
    ~Vsftpd()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            int status;
            waitpid(pid, &status, 0);
        }
    }
    std::string url(const std::string &name) const { return "ftp://127.0.0.1:" + std::to_string(port) + "/" + name; }
};

Vsftpd &vsftpd()
{
    static Vsftpd v;
    return v;
}

// Ferrix with anonymous users rooted at the same files.
std::unique_ptr<Program> start_ferrix(int sendPacket)
{
    auto p = std::make_unique<Program>(4, std::vector<std::pair<std::string, std::string>>{
                                              {"SendPacket", std::to_string(sendPacket)}});
    std::string entry = files().root + "," + files().root;
    WritePrivateProfileString("FTP Users", "anonymous", entry.c_str(), p->ini.c_str());
    WritePrivateProfileString(nullptr, nullptr, nullptr, p->ini.c_str());
    if (!p->start())
        return nullptr;
    return p;
}

// Anonymous users start in the root, as with vsftpd.
std::string ferrix_url(const Program &p, const std::string &name)
{
    return "ftp://127.0.0.1:" + std::to_string(p.port) + "/" + name;
}

// Seconds for one curl download of the big file, or -1.
double retr_seconds(const std::string &url)
{
    Clock::time_point t0 = Clock::now();
    std::string out;
    int rc = run_tool({"curl", "-sS", "-P", "127.0.0.1", "--disable-eprt", "-o", "/dev/null", url}, &out, 120);
    double s = std::chrono::duration<double>(Clock::now() - t0).count();
    if (rc != 0) {
        std::fprintf(stderr, "curl %s: %s\n", url.c_str(), out.c_str());
        return -1;
    }
    return s;
}

double cycle_seconds(int port)
{
    std::string out;
    int rc = run_tool({"python3", std::string(FERRIX_TEST_DATA) + "/bench_client.py", std::to_string(port),
                       std::to_string(kCycles)},
                      &out, 300);
    if (rc != 0) {
        std::fprintf(stderr, "cycles on port %d: %s\n", port, out.c_str());
        return -1;
    }
    return std::atof(out.c_str());
}

void BM_Retr500MB(benchmark::State &state)
{
    int packet = static_cast<int>(state.range(0));
    std::unique_ptr<Program> ferrix = start_ferrix(packet);
    if (!ferrix) {
        fail(state, "ferrix did not start");
        return;
    }
    std::string ours = ferrix_url(*ferrix, "big.bin"), theirs = vsftpd().url("big.bin");
    retr_seconds(ours); // warm both up
    retr_seconds(theirs);
    double tOurs = 0, tTheirs = 0;
    for (auto _ : state) {
        double a = retr_seconds(ours), b = retr_seconds(theirs);
        if (a < 0 || b < 0) {
            fail(state, "a download failed");
            return;
        }
        tOurs += a;
        tTheirs += b;
        state.SetIterationTime(a);
    }
    double n = static_cast<double>(state.iterations());
    double mbOurs = kBigFile / kMegabyte * n / tOurs, mbTheirs = kBigFile / kMegabyte * n / tTheirs;
    state.counters["ferrix_MBps"] = mbOurs;
    state.counters["vsftpd_MBps"] = mbTheirs;
    state.counters["ratio"] = mbOurs / mbTheirs;
    std::printf("RETR 500 MB, SendPacket %d: ferrix %.0f MB/s, vsftpd %.0f MB/s, ratio %.2f\n", packet, mbOurs,
                mbTheirs, mbOurs / mbTheirs);
}
BENCHMARK(BM_Retr500MB)->Arg(32000)->Arg(966)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LoginListQuit200(benchmark::State &state)
{
    std::unique_ptr<Program> ferrix = start_ferrix(966);
    if (!ferrix) {
        fail(state, "ferrix did not start");
        return;
    }
    double tOurs = 0, tTheirs = 0;
    for (auto _ : state) {
        double a = cycle_seconds(ferrix->port), b = cycle_seconds(vsftpd().port);
        if (a < 0 || b < 0) {
            fail(state, "a cycle failed");
            return;
        }
        tOurs += a;
        tTheirs += b;
        state.SetIterationTime(a);
    }
    double n = static_cast<double>(state.iterations());
    state.counters["ferrix_cycles_per_s"] = kCycles * n / tOurs;
    state.counters["vsftpd_cycles_per_s"] = kCycles * n / tTheirs;
    state.counters["ratio"] = tTheirs / tOurs; // above 1: ferrix is faster
    std::printf("200 login+LIST+QUIT: ferrix %.3f s, vsftpd %.3f s, ratio (vsftpd time / ferrix time) %.2f\n",
                tOurs / n, tTheirs / n, tTheirs / tOurs);
}
BENCHMARK(BM_LoginListQuit200)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (access(kVsftpd, X_OK) != 0) {
        std::fprintf(stderr, "%s is missing: install vsftpd (scripts/setup-deps)\n", kVsftpd);
        return 1;
    }
    PrivateRuntimeDir runtime("ferrix-bench");
    runtime.SetUp();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    runtime.TearDown();
    return g_failed ? 1 : 0;
}
