// Where the settings come from, what they say, and what goes back at exit.
#include "app.h"

#include <cctype>
#include <cstdlib>

#include <unistd.h>

namespace ferrix {

namespace {

const char kIniName[] = "plovan.ini";
const char kTerm[] = "TERM";
const char kFtp[] = "FTP";
const char kDefaultLanguage[] = "ENGLISH";
const char kFallbackLanguage[] = "english";
const char kTraceName[] = "trace.txt";
constexpr int kValueSize = 1040;

std::string value(const std::string &file, const char *section, const char *key, const char *dflt)
{
    char buf[kValueSize];
    GetPrivateProfileString(section, key, dflt, buf, sizeof buf, file.c_str());
    return buf;
}

bool has_key(const std::string &file, const char *section, const char *key)
{
    // A default no value can equal tells a missing key from an empty one.
    const char *none = "\x01";
    return value(file, section, key, none) != none;
}

std::string with_slash(std::string dir)
{
    if (!dir.empty() && dir.back() != '/')
        dir += '/';
    return dir;
}

} // namespace

std::string program_directory(HINSTANCE instance)
{
    char path[kPathSize];
    int n = GetModuleFileName(instance, path, sizeof path);
    std::string p(path, n > 0 ? static_cast<size_t>(n) : 0);
    size_t slash = p.rfind('/');
    return slash == std::string::npos ? std::string("./") : p.substr(0, slash + 1);
}

std::string find_settings_file(const std::string &argument, const std::string &programDir)
{
    if (!argument.empty())
        return argument;
    char dir[kPathSize];
    if (GetWindowsDirectory(dir, sizeof dir) == 0)
        return std::string();
    std::string file = with_slash(dir) + kIniName;
    if (!has_key(file, kTerm, "ModemSetup"))
        file = programDir + kIniName;
    std::string named = value(file, kTerm, "INIFILE", "");
    return named.empty() ? file : named;
}

std::string language_library(const std::string &language)
{
    std::string name = language;
    for (char &ch : name)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // The Chinese libraries are not made; their users get the English one.
    if (name.empty() || name == "tchinese" || name == "schinese" || name == "utc" || name == "usc")
        name = kFallbackLanguage;
    return name + ".dll";
}

StartSettings read_settings(const std::string &iniFile, const std::string &programDir)
{
    StartSettings s;
    s.iniFile = iniFile;
    const char *f = iniFile.c_str();
    s.passwordFile = value(iniFile, kFtp, "Password File", (programDir + "password").c_str());
    s.logFile = value(iniFile, kFtp, "Log File", (programDir + "ftpd.txt").c_str());
    if (GetPrivateProfileInt(kFtp, "NOLOG", 0, f) == 1)
        s.logFile.clear();
    int packet = static_cast<int>(GetPrivateProfileInt(kFtp, "SendPacket", kDefaultSendPacket, f));
    s.sendPacket = packet >= 1 && packet <= kMaxSendPacket ? packet : kDefaultSendPacket;
    s.access = static_cast<int>(GetPrivateProfileInt(kFtp, "access", 0, f));
    int port = static_cast<int>(GetPrivateProfileInt(kFtp, "Port", kDefaultPort, f));
    s.port = port >= 1 && port <= 0xFFFF ? port : kDefaultPort;
    std::string logging = value(iniFile, kTerm, "logging", "");
    s.traceFile = (logging.empty() ? programDir : with_slash(logging)) + kTraceName;
    s.editor = value(iniFile, kTerm, "EDITOR", "notepad");
    if (s.editor.empty())
        s.editor = "notepad";
    s.language = language_library(value(iniFile, kTerm, "LANGUAGE", kDefaultLanguage));
    return s;
}

void fill_engine_settings(App &a)
{
    a.engine.accessMode = a.settings.access;
    a.engine.sendPacket = a.settings.sendPacket;
    a.engine.profile = a.settings.iniFile;
    a.engine.passwordFile = a.settings.passwordFile;
    char cwd[kPathSize];
    a.engine.startDirectory = getcwd(cwd, sizeof cwd) ? cwd : "/";
}

void write_back_settings(const App &a)
{
    const char *f = a.settings.iniFile.c_str();
    if (!a.noLog)
        WritePrivateProfileString(kFtp, "Log File", a.settings.logFile.c_str(), f);
    WritePrivateProfileString(kFtp, "SendPacket", std::to_string(a.settings.sendPacket).c_str(), f);
}

} // namespace ferrix
