// The print setup dialog (rad3 the default printer, rad4 and cmb1 a
// specific one, rad1/rad2 the orientation, cmb2 the paper, cmb3 its source)
// and the print dialog (range, copies, print to file), which opens the
// setup dialog from psh1.
#include "commdlg_internal.h"
#include "commdlg_print_internal.h"

#include "win/dlgs.h"

#include <cstdio>

const PaperKind kPapers[] = {
    {DMPAPER_LETTER, "Letter 8 1/2 x 11 in"}, {DMPAPER_LEGAL, "Legal 8 1/2 x 14 in"},
    {DMPAPER_EXECUTIVE, "Executive 7 1/4 x 10 1/2 in"}, {DMPAPER_A3, "A3 297 x 420 mm"},
    {DMPAPER_A4, "A4 210 x 297 mm"}, {DMPAPER_A5, "A5 148 x 210 mm"}, {DMPAPER_B5, "B5 182 x 257 mm"},
    {DMPAPER_ENV_10, "Envelope #10 4 1/8 x 9 1/2 in"}, {DMPAPER_ENV_DL, "Envelope DL 110 x 220 mm"},
};
const int kPaperCount = int(sizeof kPapers / sizeof kPapers[0]);
const SourceKind kSources[] = {
    {DMBIN_AUTO, "Automatically Select"}, {DMBIN_UPPER, "Upper Tray"}, {DMBIN_LOWER, "Lower Tray"},
    {DMBIN_MANUAL, "Manual Feed"},
};
const int kSourceCount = int(sizeof kSources / sizeof kSources[0]);

namespace {

std::string printer_text(const Printer &p)
{
    return p.port.empty() ? p.device : p.device + " on " + p.port;
}

void fill_list(HWND dlg, int id, int count, const char *(*name)(int), short (*code)(int), short selected)
{
    for (int i = 0; i < count; ++i) {
        LRESULT at = SendDlgItemMessage(dlg, id, CB_ADDSTRING, 0, (LPARAM)name(i));
        if (at < 0)
            continue;
        SendDlgItemMessage(dlg, id, CB_SETITEMDATA, WPARAM(at), code(i));
        if (code(i) == selected)
            SendDlgItemMessage(dlg, id, CB_SETCURSEL, WPARAM(at), 0);
    }
}

short selected_code(HWND dlg, int id, short keep)
{
    LRESULT sel = SendDlgItemMessage(dlg, id, CB_GETCURSEL, 0, 0);
    return sel < 0 ? keep : short(SendDlgItemMessage(dlg, id, CB_GETITEMDATA, WPARAM(sel), 0));
}

void show_help(HWND dlg, const PRINTDLG *pd)
{
    if (!(pd->Flags & PD_SHOWHELP))
        if (HWND h = GetDlgItem(dlg, pshHelp))
            ShowWindow(h, SW_HIDE);
}

// ---- Setup ------------------------------------------------------------

struct SetupDialog {
    PRINTDLG *pd;
    PrinterChoice *choice;
    std::vector<Printer> printers;
    Printer def;
    bool has_default;
};

void setup_init(HWND dlg, SetupDialog *d)
{
    const PrinterChoice &c = *d->choice;
    SetDlgItemText(dlg, stc1, d->has_default ? printer_text(d->def).c_str() : "(No Default Printer)");
    if (!d->has_default)
        EnableWindow(GetDlgItem(dlg, rad3), FALSE);
    for (size_t i = 0; i < d->printers.size(); ++i) {
        LRESULT at = SendDlgItemMessage(dlg, cmb1, CB_ADDSTRING, 0, (LPARAM)printer_text(d->printers[i]).c_str());
        if (at < 0)
            continue;
        SendDlgItemMessage(dlg, cmb1, CB_SETITEMDATA, WPARAM(at), LPARAM(i));
        if (lstrcmpi(d->printers[i].device.c_str(), c.printer.device.c_str()) == 0)
            SendDlgItemMessage(dlg, cmb1, CB_SETCURSEL, WPARAM(at), 0);
    }
    CheckRadioButton(dlg, rad3, rad4, c.is_default ? rad3 : rad4);
    CheckRadioButton(dlg, rad1, rad2, c.orientation == DMORIENT_LANDSCAPE ? rad2 : rad1);
    fill_list(dlg, cmb2, kPaperCount, [](int i) { return kPapers[i].name; }, [](int i) { return kPapers[i].code; },
              c.paper);
    fill_list(dlg, cmb3, kSourceCount, [](int i) { return kSources[i].name; },
              [](int i) { return kSources[i].code; }, c.source);
    // The printer's own options come from its driver; there are none here.
    if (HWND options = GetDlgItem(dlg, psh1))
        EnableWindow(options, FALSE);
    show_help(dlg, d->pd);
}

void setup_accept(HWND dlg, SetupDialog *d)
{
    PrinterChoice &c = *d->choice;
    if (d->has_default && IsDlgButtonChecked(dlg, rad3)) {
        c.printer = d->def;
        c.is_default = true;
    } else {
        LRESULT sel = SendDlgItemMessage(dlg, cmb1, CB_GETCURSEL, 0, 0);
        size_t i = sel < 0 ? d->printers.size() : size_t(SendDlgItemMessage(dlg, cmb1, CB_GETITEMDATA, WPARAM(sel), 0));
        if (i < d->printers.size())
            c.printer = d->printers[i];
        c.is_default = d->has_default && lstrcmpi(c.printer.device.c_str(), d->def.device.c_str()) == 0;
    }
    if (GetDlgItem(dlg, rad1))
        c.orientation = IsDlgButtonChecked(dlg, rad2) ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    c.paper = selected_code(dlg, cmb2, c.paper);
    c.source = selected_code(dlg, cmb3, c.source);
}

BOOL CALLBACK setup_proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    auto *d = static_cast<SetupDialog *>(cd_data(dlg));
    if (!d)
        return FALSE;
    if (msg == WM_INITDIALOG) {
        setup_init(dlg, d);
        return TRUE;
    }
    if (msg != WM_COMMAND)
        return FALSE;
    switch (LOWORD(wp)) {
    case IDOK:
        setup_accept(dlg, d);
        EndDialog(dlg, IDOK);
        return TRUE;
    case IDCANCEL:
        EndDialog(dlg, IDCANCEL);
        return TRUE;
    case cmb1:
        if (HIWORD(lp) == CBN_SELCHANGE)
            CheckRadioButton(dlg, rad3, rad4, rad4);
        return TRUE;
    case pshHelp:
        SendMessage(d->pd->hwndOwner, cd_messages().help, (WPARAM)dlg, (LPARAM)d->pd);
        return TRUE;
    default:
        return FALSE;
    }
}

// ---- Print ------------------------------------------------------------

struct PrintDialog {
    PRINTDLG *pd;
    PrinterChoice *choice;
};

void show_printer(HWND dlg, const PrinterChoice &c)
{
    std::string text = printer_text(c.printer);
    if (c.is_default)
        text = "Default Printer (" + text + ")";
    SetDlgItemText(dlg, stc1, text.c_str());
}

void print_init(HWND dlg, PrintDialog *d)
{
    const PRINTDLG *pd = d->pd;
    DWORD f = pd->Flags;
    show_printer(dlg, *d->choice);
    CheckRadioButton(dlg, rad1, rad3, (f & PD_PAGENUMS) ? rad3 : (f & PD_SELECTION) ? rad2 : rad1);
    if (f & PD_NOSELECTION)
        EnableWindow(GetDlgItem(dlg, rad2), FALSE);
    if (f & PD_NOPAGENUMS)
        for (int id : {rad3, edt1, edt2, stc2, stc3})
            if (HWND h = GetDlgItem(dlg, id))
                EnableWindow(h, FALSE);
    SetDlgItemInt(dlg, edt1, pd->nFromPage, FALSE);
    SetDlgItemInt(dlg, edt2, pd->nToPage, FALSE);
    UINT copies = (f & PD_USEDEVMODECOPIES) ? UINT(d->choice->copies) : pd->nCopies;
    SetDlgItemInt(dlg, edt3, copies ? copies : 1, FALSE);
    SendDlgItemMessage(dlg, edt3, EM_LIMITTEXT, 3, 0);
    CheckDlgButton(dlg, chx1, (f & PD_PRINTTOFILE) ? 1 : 0);
    CheckDlgButton(dlg, chx2, (f & PD_COLLATE) ? 1 : 0);
    if (HWND file = GetDlgItem(dlg, chx1)) {
        if (f & PD_HIDEPRINTTOFILE)
            ShowWindow(file, SW_HIDE);
        else if (f & PD_DISABLEPRINTTOFILE)
            EnableWindow(file, FALSE);
    }
    show_help(dlg, pd);
}

bool refuse(HWND dlg, int id, const char *text)
{
    MessageBox(dlg, text, "Print", MB_OK | MB_ICONEXCLAMATION);
    if (HWND h = GetDlgItem(dlg, id)) {
        SetFocus(h);
        SendMessage(h, EM_SETSEL, 0, MAKELPARAM(0, -1));
    }
    return false;
}

bool print_accept(HWND dlg, PrintDialog *d)
{
    PRINTDLG *pd = d->pd;
    BOOL ok_copies = FALSE;
    UINT copies = GetDlgItem(dlg, edt3) ? GetDlgItemInt(dlg, edt3, &ok_copies, FALSE) : (ok_copies = TRUE, pd->nCopies);
    if (!ok_copies || copies < 1 || copies > 999)
        return refuse(dlg, edt3, "Enter a number of copies between 1 and 999.");
    UINT from = pd->nFromPage, to = pd->nToPage;
    bool pages = IsDlgButtonChecked(dlg, rad3) != 0;
    if (pages) {
        BOOL a = FALSE, b = FALSE;
        from = GetDlgItemInt(dlg, edt1, &a, FALSE);
        to = GetDlgItemInt(dlg, edt2, &b, FALSE);
        char msg[128];
        snprintf(msg, sizeof msg, "This value is not within the page range.\nEnter a number between %u and %u.",
                 pd->nMinPage, pd->nMaxPage);
        if (!a || from < pd->nMinPage || from > pd->nMaxPage)
            return refuse(dlg, edt1, msg);
        if (!b || to < from || to > pd->nMaxPage)
            return refuse(dlg, edt2, msg);
    }
    DWORD f = pd->Flags & ~(PD_SELECTION | PD_PAGENUMS | PD_PRINTTOFILE | PD_COLLATE);
    if (pages)
        f |= PD_PAGENUMS;
    else if (IsDlgButtonChecked(dlg, rad2))
        f |= PD_SELECTION;
    if (IsDlgButtonChecked(dlg, chx1))
        f |= PD_PRINTTOFILE;
    if (IsDlgButtonChecked(dlg, chx2))
        f |= PD_COLLATE;
    pd->Flags = f;
    pd->nFromPage = from;
    pd->nToPage = to;
    if (f & PD_USEDEVMODECOPIES) {
        d->choice->copies = short(copies);
        pd->nCopies = 1;
    } else {
        pd->nCopies = copies;
    }
    return true;
}

BOOL CALLBACK print_proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp)
{
    auto *d = static_cast<PrintDialog *>(cd_data(dlg));
    if (!d)
        return FALSE;
    if (msg == WM_INITDIALOG) {
        print_init(dlg, d);
        return TRUE;
    }
    if (msg != WM_COMMAND)
        return FALSE;
    switch (LOWORD(wp)) {
    case IDOK:
        if (print_accept(dlg, d))
            EndDialog(dlg, IDOK);
        return TRUE;
    case IDCANCEL:
        EndDialog(dlg, IDCANCEL);
        return TRUE;
    case psh1: {
        PrinterChoice c = *d->choice;
        if (print_run_setup(d->pd, &c, dlg) == IDOK) {
            *d->choice = c;
            show_printer(dlg, c);
        }
        return TRUE;
    }
    case edt1:
    case edt2:
        // Typing a page number means printing those pages.
        if (HIWORD(lp) == EN_CHANGE && GetFocus() == GetDlgItem(dlg, LOWORD(wp)))
            CheckRadioButton(dlg, rad1, rad3, rad3);
        return TRUE;
    case pshHelp:
        SendMessage(d->pd->hwndOwner, cd_messages().help, (WPARAM)dlg, (LPARAM)d->pd);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

int print_run_setup(PRINTDLG *pd, PrinterChoice *choice, HWND owner)
{
    SetupDialog d{pd, choice, print_printers(), {}, false};
    d.has_default = print_default_printer(&d.def);
    CommonDialogSpec spec;
    spec.owner = owner;
    spec.caller_template = (pd->Flags & PD_ENABLESETUPTEMPLATE) != 0;
    spec.caller_module = pd->hInstance;
    spec.caller_template_name = pd->lpSetupTemplateName;
    spec.layer_template = "PRINTSETUP";
    spec.hook = (pd->Flags & PD_ENABLESETUPHOOK) ? pd->lpfnSetupHook : nullptr;
    spec.proc = setup_proc;
    spec.data = &d;
    spec.hook_param = (LPARAM)pd;
    return cd_run_modal(spec);
}

int print_run_print(PRINTDLG *pd, PrinterChoice *choice)
{
    PrintDialog d{pd, choice};
    CommonDialogSpec spec;
    spec.owner = pd->hwndOwner;
    spec.caller_template = (pd->Flags & PD_ENABLEPRINTTEMPLATE) != 0;
    spec.caller_module = pd->hInstance;
    spec.caller_template_name = pd->lpPrintTemplateName;
    spec.layer_template = "PRINT";
    spec.hook = (pd->Flags & PD_ENABLEPRINTHOOK) ? pd->lpfnPrintHook : nullptr;
    spec.proc = print_proc;
    spec.data = &d;
    spec.hook_param = (LPARAM)pd;
    return cd_run_modal(spec);
}
