/* The control-sequence handlers the byte machine dispatches to. The machine
 * (machine.cpp) handles the ground state (controls, printable runs, C1
 * controls), collects CSI parameters (digits, ";", "?", ">"), executes BS,
 * CR and LF inside a sequence and abandons it on ESC; everything else goes to
 * these handlers. A handler that takes bytes gets the rest of the buffer and
 * returns how many bytes it consumed (at least 1 when n > 0); it sets
 * parse_state for what follows (PS_GROUND when the sequence is done). */
#ifndef PLOVAN_SEQ_H
#define PLOVAN_SEQ_H

#include "emu.h"

/* The byte after ESC (parse_state PS_ESCAPE), by family. The IBM handler
 * returns 0 without consuming when its table does not know the byte, and the
 * VT escape table runs instead. */
int seq_esc(EmulatorState *st, TtyInfo *tty, const BYTE *p, int n);
int seq_ibm_esc(EmulatorState *st, TtyInfo *tty, const BYTE *p, int n);
int seq_qnx_esc(EmulatorState *st, TtyInfo *tty, const BYTE *p, int n);
int seq_tvi_esc(EmulatorState *st, TtyInfo *tty, const BYTE *p, int n);

/* A byte of a control sequence (PS_CSI) that is not a parameter byte, BS,
 * CR, LF or ESC: intermediates and final bytes. */
void seq_csi_byte(EmulatorState *st, TtyInfo *tty, BYTE b);

/* Every other parse_state (ESC #, designations, addresses, texts, the
 * family states...). */
int seq_state(EmulatorState *st, TtyInfo *tty, const BYTE *p, int n);

/* Bytes ahead of the machine: the transparent auxiliary-port mode and the
 * printer-controller scanner. Each returns the number of bytes it consumed
 * (the machine skips them); 0 when the mode is off. */
int seq_aux_scan(EmulatorState *st, TtyInfo *tty, const BYTE *p, int n);
int seq_printer_scan(EmulatorState *st, TtyInfo *tty, const BYTE *p, int n);
/* The transparent auxiliary mode is on (checked after each pass). */
int seq_aux_active(EmulatorState *st, TtyInfo *tty);

/* ENQ in the types that answer it. */
void seq_answerback(EmulatorState *st, TtyInfo *tty);
/* DC2 of type 21: printer controller on. */
void seq_printer_on(EmulatorState *st, TtyInfo *tty);

#endif
