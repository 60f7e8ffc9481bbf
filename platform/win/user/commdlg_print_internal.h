// The printers PrintDlg offers (win.ini [devices] and the default of
// [windows] "device"), the settings blocks it returns, and its two dialogs.
#pragma once

#include "windows.h"

#include <string>
#include <vector>

struct Printer {
    std::string device, driver, port;
};

struct PrinterChoice {
    Printer printer;
    bool is_default = false;
    short orientation = DMORIENT_PORTRAIT;
    short paper = DMPAPER_A4;
    short source = DMBIN_AUTO;
    short copies = 1;
};

// win.ini [windows] "device" ("device,driver,port"); false when none.
bool print_default_printer(Printer *out);
// The keys of win.ini [devices] with their driver and first port, the
// default printer among them even when [devices] lacks it.
std::vector<Printer> print_printers();
// The paper the system prefers (/etc/papersize), else A4.
short print_default_paper();

// The settings given by the caller's blocks, over the defaults for p.
PrinterChoice print_choice_from(const PRINTDLG *pd, const Printer &p, bool is_default);
// New global blocks for a choice; false (nothing allocated) when memory
// runs out.
bool print_make_blocks(const PrinterChoice &c, HGLOBAL *devmode, HGLOBAL *devnames);
// The device named by a DEVNAMES block, empty when it names none.
std::string print_devnames_device(HGLOBAL devnames);

// A paper size by its DMPAPER code, and the list the dialog offers.
struct PaperKind {
    short code;
    const char *name;
};
extern const PaperKind kPapers[];
extern const int kPaperCount;
struct SourceKind {
    short code;
    const char *name;
};
extern const SourceKind kSources[];
extern const int kSourceCount;

// Runs the setup dialog (or the print dialog, which can open the setup
// one) on the choice; IDOK, IDCANCEL or -1 (the extended error set).
// The setup dialog opened from the print dialog is owned by it.
int print_run_setup(PRINTDLG *pd, PrinterChoice *choice, HWND owner);
int print_run_print(PRINTDLG *pd, PrinterChoice *choice);
