// PrintDlg: the default printer without a dialog (PD_RETURNDEFAULT), the
// print setup dialog (PD_PRINTSETUP) or the print dialog; the choice comes
// back as a DEVMODE and a DEVNAMES block, and as a device context when the
// caller asks for one and GDI can make it.
#include "commdlg_internal.h"
#include "commdlg_print_internal.h"

#include <cstdio>
#include <cstring>
#include <fstream>

namespace {

std::string trim(std::string s)
{
    size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

std::vector<std::string> split_commas(const std::string &s)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t comma = s.find(',', start);
        parts.push_back(trim(s.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
        if (comma == std::string::npos)
            return parts;
        start = comma + 1;
    }
}

std::string profile(const char *section, const char *key)
{
    std::vector<char> buf(4096);
    int n = GetProfileString(section, key, "", buf.data(), int(buf.size()));
    return std::string(buf.data(), size_t(n > 0 ? n : 0));
}

void copy_name(char *to, size_t size, const std::string &from)
{
    size_t n = std::min(from.size(), size - 1);
    memcpy(to, from.data(), n);
    to[n] = 0;
}

} // namespace

bool print_default_printer(Printer *out)
{
    std::vector<std::string> parts = split_commas(profile("windows", "device"));
    if (parts.size() < 3 || parts[0].empty())
        return false;
    *out = {parts[0], parts[1], parts[2]};
    return true;
}

std::vector<Printer> print_printers()
{
    std::vector<Printer> list;
    std::vector<char> keys(8192);
    int n = GetProfileString("devices", nullptr, "", keys.data(), int(keys.size()));
    for (int i = 0; i < n && keys[size_t(i)];) {
        std::string device(&keys[size_t(i)]);
        i += int(device.size()) + 1;
        std::vector<std::string> parts = split_commas(profile("devices", device.c_str()));
        list.push_back({device, parts[0], parts.size() > 1 ? parts[1] : std::string()});
    }
    Printer def;
    if (print_default_printer(&def)) {
        bool listed = false;
        for (const Printer &p : list)
            listed = listed || lstrcmpi(p.device.c_str(), def.device.c_str()) == 0;
        if (!listed)
            list.insert(list.begin(), def);
    }
    return list;
}

short print_default_paper()
{
    std::ifstream f("/etc/papersize");
    std::string line;
    while (std::getline(f, line)) {
        line = trim(line);
        if (line.empty() || line[0] == '#')
            continue;
        if (lstrcmpi(line.c_str(), "letter") == 0)
            return DMPAPER_LETTER;
        if (lstrcmpi(line.c_str(), "legal") == 0)
            return DMPAPER_LEGAL;
        break;
    }
    return DMPAPER_A4;
}

PrinterChoice print_choice_from(const PRINTDLG *pd, const Printer &p, bool is_default)
{
    PrinterChoice c;
    c.printer = p;
    c.is_default = is_default;
    c.paper = print_default_paper();
    if (pd->hDevMode && GlobalSize(pd->hDevMode) >= sizeof(DEVMODE)) {
        auto *dm = static_cast<const DEVMODE *>(GlobalLock(pd->hDevMode));
        if (dm) {
            if ((dm->dmFields & DM_ORIENTATION) &&
                (dm->dmOrientation == DMORIENT_PORTRAIT || dm->dmOrientation == DMORIENT_LANDSCAPE))
                c.orientation = dm->dmOrientation;
            if (dm->dmFields & DM_PAPERSIZE)
                for (int i = 0; i < kPaperCount; ++i)
                    if (kPapers[i].code == dm->dmPaperSize)
                        c.paper = dm->dmPaperSize;
            if (dm->dmFields & DM_DEFAULTSOURCE)
                for (int i = 0; i < kSourceCount; ++i)
                    if (kSources[i].code == dm->dmDefaultSource)
                        c.source = dm->dmDefaultSource;
            if ((dm->dmFields & DM_COPIES) && dm->dmCopies > 0)
                c.copies = dm->dmCopies;
            GlobalUnlock(pd->hDevMode);
        }
    }
    return c;
}

std::string print_devnames_device(HGLOBAL devnames)
{
    DWORD size = devnames ? GlobalSize(devnames) : 0;
    if (size <= sizeof(DEVNAMES))
        return "";
    auto *dn = static_cast<const DEVNAMES *>(GlobalLock(devnames));
    if (!dn)
        return "";
    std::string device;
    // A caller's block is read only inside its own size.
    if (dn->wDeviceOffset >= sizeof(DEVNAMES) && dn->wDeviceOffset < size) {
        const char *p = reinterpret_cast<const char *>(dn) + dn->wDeviceOffset;
        device.assign(p, strnlen(p, size - dn->wDeviceOffset));
    }
    GlobalUnlock(devnames);
    return device;
}

bool print_make_blocks(const PrinterChoice &c, HGLOBAL *devmode, HGLOBAL *devnames)
{
    const Printer &p = c.printer;
    size_t names = sizeof(DEVNAMES) + p.driver.size() + p.device.size() + p.port.size() + 3;
    if (names > 0xFFFF)
        return false; // the offsets are 16-bit
    HGLOBAL dm_block = GlobalAlloc(GHND, sizeof(DEVMODE));
    HGLOBAL dn_block = GlobalAlloc(GHND, DWORD(names));
    auto *dm = static_cast<DEVMODE *>(dm_block ? GlobalLock(dm_block) : nullptr);
    auto *dn = static_cast<DEVNAMES *>(dn_block ? GlobalLock(dn_block) : nullptr);
    if (!dm || !dn) {
        if (dm)
            GlobalUnlock(dm_block);
        if (dn)
            GlobalUnlock(dn_block);
        if (dm_block)
            GlobalFree(dm_block);
        if (dn_block)
            GlobalFree(dn_block);
        return false;
    }
    copy_name(dm->dmDeviceName, CCHDEVICENAME, p.device);
    dm->dmSpecVersion = DM_SPECVERSION;
    dm->dmSize = sizeof(DEVMODE);
    dm->dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_DEFAULTSOURCE | DM_COPIES;
    dm->dmOrientation = c.orientation;
    dm->dmPaperSize = c.paper;
    dm->dmDefaultSource = c.source;
    dm->dmCopies = c.copies;
    dm->dmScale = 100;
    dm->dmColor = DMCOLOR_COLOR;
    char *base = reinterpret_cast<char *>(dn);
    size_t at = sizeof(DEVNAMES);
    auto put = [&](const std::string &s) {
        WORD offset = WORD(at);
        memcpy(base + at, s.c_str(), s.size() + 1);
        at += s.size() + 1;
        return offset;
    };
    dn->wDriverOffset = put(p.driver);
    dn->wDeviceOffset = put(p.device);
    dn->wOutputOffset = put(p.port);
    dn->wDefault = c.is_default ? DN_DEFAULTPRN : 0;
    GlobalUnlock(dm_block);
    GlobalUnlock(dn_block);
    *devmode = dm_block;
    *devnames = dn_block;
    return true;
}

namespace {

bool check_record(PRINTDLG *pd)
{
    if (!pd || pd->lStructSize != sizeof(PRINTDLG)) {
        cd_set_error(CDERR_STRUCTSIZE);
        return false;
    }
    // Return-default shows no dialog: its templates and hooks do not matter.
    if (pd->Flags & PD_RETURNDEFAULT)
        return true;
    bool setup = (pd->Flags & PD_PRINTSETUP) != 0;
    DWORD hook_flag = setup ? PD_ENABLESETUPHOOK : PD_ENABLEPRINTHOOK;
    LPOFNHOOKPROC hook = setup ? pd->lpfnSetupHook : pd->lpfnPrintHook;
    return cd_check_template_and_hook(pd->Flags & (PD_ENABLEPRINTTEMPLATEHANDLE | PD_ENABLESETUPTEMPLATEHANDLE),
                                      pd->Flags & hook_flag, reinterpret_cast<const void *>(hook));
}

// The printer the caller's DEVNAMES names, else the default, else the
// first one there is.
bool starting_printer(const PRINTDLG *pd, const std::vector<Printer> &printers, Printer *out, bool *is_default)
{
    Printer def;
    bool has_default = print_default_printer(&def);
    std::string named = print_devnames_device(pd->hDevNames);
    if (!named.empty())
        for (const Printer &p : printers)
            if (lstrcmpi(p.device.c_str(), named.c_str()) == 0) {
                *out = p;
                *is_default = has_default && lstrcmpi(def.device.c_str(), p.device.c_str()) == 0;
                return true;
            }
    if (has_default) {
        *out = def;
        *is_default = true;
        return true;
    }
    if (printers.empty())
        return false;
    *out = printers.front();
    *is_default = false;
    return true;
}

// The device context the caller asked for; false when GDI cannot make it.
bool make_dc(PRINTDLG *pd, const PrinterChoice &c, HGLOBAL devmode)
{
    if (!(pd->Flags & (PD_RETURNDC | PD_RETURNIC)))
        return true;
    const Printer &p = c.printer;
    const void *dm = GlobalLock(devmode);
    HDC dc = (pd->Flags & PD_RETURNDC) ? CreateDC(p.driver.c_str(), p.device.c_str(), p.port.c_str(), dm)
                                       : CreateIC(p.driver.c_str(), p.device.c_str(), p.port.c_str(), dm);
    GlobalUnlock(devmode);
    pd->hDC = dc;
    return dc != nullptr;
}

// The choice into the caller's record: new blocks in place of the old.
bool hand_back(PRINTDLG *pd, const PrinterChoice &c)
{
    HGLOBAL dm = nullptr, dn = nullptr;
    if (!print_make_blocks(c, &dm, &dn)) {
        cd_set_error(CDERR_MEMALLOCFAILURE);
        return false;
    }
    if (pd->hDevMode)
        GlobalFree(pd->hDevMode);
    if (pd->hDevNames)
        GlobalFree(pd->hDevNames);
    pd->hDevMode = dm;
    pd->hDevNames = dn;
    // The blocks hold the choice either way; without the device context
    // the call has not done what was asked.
    if (!make_dc(pd, c, dm)) {
        cd_set_error(PDERR_CREATEICFAILURE);
        return false;
    }
    return true;
}

} // namespace

BOOL PrintDlg(PRINTDLG *pd)
{
    cd_set_error(0);
    if (!check_record(pd))
        return FALSE;
    pd->hDC = nullptr;
    std::vector<Printer> printers = print_printers();
    if (pd->Flags & PD_RETURNDEFAULT) {
        // Windows refuses blocks given in with this flag.
        if (pd->hDevMode || pd->hDevNames) {
            cd_set_error(PDERR_RETDEFFAILURE);
            return FALSE;
        }
        Printer def;
        if (!print_default_printer(&def)) {
            cd_set_error(printers.empty() ? PDERR_NODEVICES : PDERR_NODEFAULTPRN);
            return FALSE;
        }
        return hand_back(pd, print_choice_from(pd, def, true));
    }
    Printer start;
    bool is_default = false;
    if (!starting_printer(pd, printers, &start, &is_default)) {
        cd_set_error(PDERR_NODEVICES);
        return FALSE;
    }
    PrinterChoice choice = print_choice_from(pd, start, is_default);
    int result = (pd->Flags & PD_PRINTSETUP) ? print_run_setup(pd, &choice, pd->hwndOwner) : print_run_print(pd, &choice);
    if (result != IDOK)
        return FALSE;
    return hand_back(pd, choice);
}
