#include "passwd.h"

#include <crypt.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

namespace ferrix {

namespace {

constexpr size_t kMaxLine = 512;

// Folds a byte into the printable range 0x21..0x60 (old form's masks).
char fold(unsigned value)
{
    return static_cast<char>(0x21 + ((value ^ 0x5A) & 0x3F));
}

bool check_old(const std::string &stored, const std::string &typed)
{
    // A typed password must be as long as the stored one: the old matching
    // compared only the stored characters, so extra typed ones passed.
    if (typed.size() != stored.size())
        return false;
    unsigned sum = 0;
    for (unsigned char ch : typed)
        sum += ch;
    for (size_t i = 0; i < stored.size(); ++i) {
        if (fold((static_cast<unsigned char>(typed[i]) ^ sum) & 0xFF) != stored[i])
            return false;
    }
    return true;
}

bool check_hash(const std::string &stored, const std::string &typed)
{
    struct crypt_data data;
    std::memset(&data, 0, sizeof data);
    const char *out = crypt_r(typed.c_str(), stored.c_str(), &data);
    if (!out || out[0] == '*')
        return false;
    size_t n = std::strlen(out);
    if (n != stored.size())
        return false;
    unsigned diff = 0;
    for (size_t i = 0; i < n; ++i)
        diff |= static_cast<unsigned char>(out[i] ^ stored[i]);
    return diff == 0;
}

bool read_lines(const std::string &file, std::vector<std::string> &lines)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return true;
}

} // namespace

std::string scramble(const std::string &password)
{
    unsigned sum = 0;
    for (unsigned char ch : password)
        sum += ch;
    std::string out;
    for (unsigned char ch : password)
        out += fold((ch ^ sum) & 0xFF);
    return out;
}

bool check_password(const std::string &file, const std::string &name, const std::string &password)
{
    std::vector<std::string> lines;
    if (name.empty() || !read_lines(file, lines))
        return false;
    for (const std::string &line : lines) {
        if (line.size() > kMaxLine)
            continue;
        size_t colon = line.find(':');
        if (colon == std::string::npos || line.compare(0, colon, name) != 0 || colon != name.size())
            continue;
        std::string stored = line.substr(colon + 1);
        if (stored.empty())
            return false;
        return stored[0] == '$' ? check_hash(stored, password) : check_old(stored, password);
    }
    return false;
}

std::string hash_password(const std::string &password)
{
    if (password.find_first_of("\r\n") != std::string::npos)
        return std::string();
    char salt[CRYPT_GENSALT_OUTPUT_SIZE];
    if (!crypt_gensalt_rn("$y$", 0, nullptr, 0, salt, sizeof salt))
        return std::string();
    struct crypt_data data;
    std::memset(&data, 0, sizeof data);
    const char *hash = crypt_r(password.c_str(), salt, &data);
    if (!hash || hash[0] != '$')
        return std::string();
    return hash;
}

bool valid_user_name(const std::string &name)
{
    return !name.empty() && name.find_first_of(":\r\n") == std::string::npos;
}

bool read_password_file(const std::string &file, std::vector<PasswordLine> &out)
{
    std::vector<std::string> lines;
    if (!read_lines(file, lines))
        return false;
    out.clear();
    for (const std::string &line : lines) {
        size_t colon = line.find(':');
        if (colon == std::string::npos)
            out.push_back({line, std::string(), false});
        else
            out.push_back({line.substr(0, colon), line.substr(colon + 1), true});
    }
    return true;
}

bool write_password_file(const std::string &file, const std::vector<PasswordLine> &lines)
{
    std::string text;
    for (const PasswordLine &l : lines)
        text += l.hasColon ? l.name + ':' + l.stored + '\n' : l.name + '\n';
    // Hashes are nobody else's business: the file is the owner's alone.
    std::string tmp = file + ".new";
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < text.size()) {
        ssize_t k = write(fd, text.data() + done, text.size() - done);
        if (k <= 0)
            break;
        done += static_cast<size_t>(k);
    }
    bool ok = done == text.size() && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (!ok || std::rename(tmp.c_str(), file.c_str()) != 0) {
        unlink(tmp.c_str());
        return false;
    }
    return true;
}

bool set_password(const std::string &file, const std::string &name, const std::string &password)
{
    if (!valid_user_name(name))
        return false;
    std::string hash = hash_password(password);
    if (hash.empty())
        return false;
    std::vector<PasswordLine> lines;
    read_password_file(file, lines); // a missing file starts empty
    std::vector<PasswordLine> out;
    bool replaced = false;
    for (const PasswordLine &l : lines) {
        if (l.hasColon && l.name == name) {
            if (!replaced)
                out.push_back({name, hash, true});
            replaced = true;
        } else {
            out.push_back(l);
        }
    }
    if (!replaced)
        out.push_back({name, hash, true});
    return write_password_file(file, out);
}

} // namespace ferrix
