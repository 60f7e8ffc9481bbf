// The binary image (layout in win/resource.h) and the C++ file that holds it.
#include "rc.h"

#include "win/resource.h"

#include <stdio.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

namespace rc {

namespace {

void align(std::vector<uint8_t> &v)
{
    while (v.size() % LAYER_RES_ALIGN)
        v.push_back(0);
}

void set32(std::vector<uint8_t> &v, size_t at, uint32_t x)
{
    for (int i = 0; i < 4; i++)
        v[at + size_t(i)] = uint8_t(x >> (8 * i));
}

std::vector<Resource> string_blocks(const std::map<uint32_t, std::string> &strings)
{
    std::map<uint32_t, std::vector<const std::string *>> blocks;
    for (auto &s : strings) {
        auto &b = blocks[s.first / LAYER_STRINGS_PER_BLOCK];
        b.resize(LAYER_STRINGS_PER_BLOCK, nullptr);
        b[s.first % LAYER_STRINGS_PER_BLOCK] = &s.second;
    }
    std::vector<Resource> out;
    for (auto &b : blocks) {
        Resource r;
        r.type.number = RT_STRING_ID;
        r.name.number = b.first + 1;
        for (const std::string *s : b.second) {
            put_word(r.data, s ? uint32_t(s->size()) : 0);
            if (s)
                r.data.insert(r.data.end(), s->begin(), s->end());
        }
        out.push_back(std::move(r));
    }
    return out;
}

} // namespace

std::vector<uint8_t> build_image(const Script &script)
{
    std::vector<Resource> all = script.resources;
    for (Resource &r : string_blocks(script.strings))
        all.push_back(std::move(r));

    std::vector<uint8_t> img(sizeof(LAYER_RES_HEADER) + all.size() * sizeof(LAYER_RES_ENTRY), 0);
    std::map<std::string, uint32_t> pool;
    auto field = [&](const Name &n) -> uint32_t {
        if (!n.isString)
            return n.number;
        auto it = pool.find(n.text);
        if (it != pool.end())
            return LAYER_RES_STRING | it->second;
        uint32_t off = uint32_t(img.size());
        put_string(img, n.text);
        pool[n.text] = off;
        return LAYER_RES_STRING | off;
    };
    std::vector<std::pair<uint32_t, uint32_t>> names;
    for (const Resource &r : all)
        names.push_back({field(r.type), field(r.name)});
    for (size_t i = 0; i < all.size(); i++) {
        align(img);
        size_t e = sizeof(LAYER_RES_HEADER) + i * sizeof(LAYER_RES_ENTRY);
        set32(img, e, names[i].first);
        set32(img, e + 4, names[i].second);
        set32(img, e + 8, uint32_t(img.size()));
        set32(img, e + 12, uint32_t(all[i].data.size()));
        img.insert(img.end(), all[i].data.begin(), all[i].data.end());
    }
    align(img);
    memcpy(img.data(), LAYER_RES_MAGIC, 4);
    set32(img, 4, LAYER_RES_VERSION);
    set32(img, 8, uint32_t(img.size()));
    set32(img, 12, uint32_t(all.size()));
    return img;
}

std::string cpp_source(const std::vector<uint8_t> &image, const std::string &from)
{
    std::string s;
    s += "// Resources compiled by plovan-rc from " + from + ". Generated: do not edit.\n";
    s += "// The module's resource image, found at run time under this name.\n";
    std::string n = std::to_string(image.size());
    std::string sym = LAYER_RES_SYMBOL;
    s += "extern \"C\" {\n";
    s += "__attribute__((visibility(\"default\"))) extern const unsigned char " + sym + "[" + n + "];\n";
    s += "__attribute__((used, aligned(16))) const unsigned char " + sym + "[" + n + "] = {\n";
    char buf[8];
    for (size_t i = 0; i < image.size(); i++) {
        snprintf(buf, sizeof buf, "%u,", image[i]);
        s += buf;
        if (i % 24 == 23)
            s += '\n';
    }
    s += "\n};\n}\n";
    return s;
}

bool write_atomically(const std::string &path, const std::string &content, std::string &err)
{
    std::string tmp = path + ".tmp." + std::to_string(getpid());
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(content.data(), std::streamsize(content.size()));
        out.flush();
        if (!out) {
            err = "cannot write \"" + tmp + "\"";
            out.close();
            unlink(tmp.c_str());
            return false;
        }
    }
    if (rename(tmp.c_str(), path.c_str()) != 0) {
        err = "cannot rename \"" + tmp + "\" to \"" + path + "\"";
        unlink(tmp.c_str());
        return false;
    }
    return true;
}

} // namespace rc
