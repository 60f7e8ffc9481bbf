// The one sending path to the host: typed keys, the emulator's replies,
// pasted text, scripts and buttons all leave through here.
#include "keyboard/keys.h"

#include "directory/directory.h"
#include "net/connection.h"
#include "qrxvt100.h"
#include "serial/serial.h"
#include "shell.h"

#include <cctype>
#include <cstring>
#include <strings.h>

namespace {

constexpr BYTE kNul = 0, kBs = 8, kLf = 10, kCr = 13, kEsc = 27, kDel = 127;
constexpr BYTE kCsi = 0x9B, kSs3 = 0x8F;
constexpr int kQueueSize = 512;
constexpr int kLineMax = 254; // characters the line editor holds
constexpr int kChunk = 512;
constexpr int kCopiesCommand = 936;

// The sending path's state of this process: the single-character queue and
// the hooks. Typed bytes for the network leave through the telnet code,
// which doubles 0xFF (RFC 854) and sends CR as CR NUL.
struct SendProcess {
    SendHooks hooks;
    BYTE queue[kQueueSize];
    int head, count;
    int draining;
};

SendProcess sending;

struct Blocks {
    TtyInfo *tty;
    SettingsBlock *block;
    EmulatorState *emu;
};

Blocks blocks_of(HWND window)
{
    Blocks b{};
    b.tty = shell_tty(window);
    if (b.tty) {
        b.block = static_cast<SettingsBlock *>(b.tty->settings);
        b.emu = b.tty->emulator_state;
    }
    return b;
}

int emulation_of(const Blocks &b)
{
    if (b.emu)
        return b.emu->emulation_type;
    return b.tty ? b.tty->emulation : 0;
}

int is_local(const Blocks &b)
{
    return b.block && strcasecmp(b.block->currentEntry, DIRECTORY_LOCAL_ENTRY) == 0;
}

int is_network(const Blocks &b) { return b.tty && b.tty->connection_kind == CONNECTION_NETWORK && !is_local(b); }

void to_terminal(HWND window, const BYTE *data, int length)
{
    if (length <= 0)
        return;
    if (sending.hooks.terminal)
        sending.hooks.terminal(window, data, length);
    else
        terminalOutput(window, data, length);
}

// "LocalNet" has no transport: what is sent shows on the terminal, CR as
// CR LF and BS or DEL as erasing the cell before the cursor.
void loopback(HWND window, const BYTE *data, int length)
{
    BYTE out[kChunk * 3];
    int n = 0;
    for (int i = 0; i < length; i++) {
        if (n > (int)sizeof out - 3) {
            to_terminal(window, out, n);
            n = 0;
        }
        const BYTE c = data[i];
        if (c == kCr) {
            out[n++] = kCr, out[n++] = kLf;
        } else if (c == kBs || c == kDel) {
            out[n++] = kBs, out[n++] = ' ', out[n++] = kBs;
        } else {
            out[n++] = c;
        }
    }
    to_terminal(window, out, n);
}

// One typed byte for the network goes through the telnet code.
void network_key(HWND window, const Blocks &b, BYTE c)
{
    if (sending.hooks.networkKey)
        sending.hooks.networkKey(window, c);
    else
        netSendKey(b.tty, c);
}

void transport(HWND window, const Blocks &b, const BYTE *data, int length)
{
    if (!b.tty || length <= 0)
        return;
    if (is_local(b)) {
        loopback(window, data, length);
    } else if (b.tty->connection_kind == CONNECTION_NETWORK) {
        if (sending.hooks.network)
            sending.hooks.network(window, data, length);
        else
            netSend(b.tty, data, length);
    } else if (b.tty->connection_kind == CONNECTION_SERIAL) {
        if (sending.hooks.serial)
            sending.hooks.serial(window, data, length);
        else
            serial_send(window, data, length);
    }
}

void duplex_echo_text(HWND window, const Blocks &b, const BYTE *data, int length);

// The local echo of half duplex (the loopback of "LocalNet" is its own).
void duplex_echo(HWND window, const Blocks &b, const BYTE *data, int length)
{
    if (!b.tty || !b.tty->duplex || is_local(b) || length <= 0 || data[0] == kEsc)
        return;
    static const BYTE erase[] = {kBs, ' ', kBs};
    static const BYTE newline[] = {kCr, kLf};
    if (length == 1 && (data[0] == kBs || data[0] == kDel)) {
        to_terminal(window, erase, 3);
        return;
    }
    if (length == 1 && data[0] == kCr) {
        to_terminal(window, newline, 2);
        return;
    }
    duplex_echo_text(window, b, data, length);
}

// Echoed as it is, but for the QNX type's 8-bit bytes.
void duplex_echo_text(HWND window, const Blocks &b, const BYTE *data, int length)
{
    if (!b.tty || !b.tty->duplex || is_local(b) || length <= 0)
        return;
    if (emulation_of(b) != EMU_QNX) {
        to_terminal(window, data, length);
        return;
    }
    BYTE out[kChunk];
    int n = 0;
    for (int i = 0; i < length; i++) {
        if (data[i] >= 0x80)
            continue;
        out[n++] = data[i];
        if (n == kChunk) {
            to_terminal(window, out, n);
            n = 0;
        }
    }
    to_terminal(window, out, n);
}

int line_mode(const Blocks &b) { return (b.block && b.block->lineMode) || (b.emu && b.emu->line_mode); }

// The local line editor: the host sees a line only when it is complete.
void line_edit(HWND window, const Blocks &b, BYTE c)
{
    SettingsBlock *block = b.block;
    if (c == kBs || c == kDel) {
        static const BYTE erase[] = {kBs, ' ', kBs};
        if (block->lineLength > 0) {
            block->lineLength--;
            to_terminal(window, erase, 3);
        }
        return;
    }
    if (c == kCr) {
        BYTE line[sizeof block->lineBuffer + 2];
        int n = block->lineLength;
        std::memcpy(line, block->lineBuffer, (size_t)n);
        line[n++] = kCr;
        line[n++] = kLf;
        block->lineLength = 0;
        static const BYTE newline[] = {kCr, kLf};
        to_terminal(window, newline, 2);
        transport(window, b, line, n);
        return;
    }
    if (block->lineLength >= kLineMax) {
        // A full line takes no more: starting it over would lose what was typed.
        MessageBeep(0);
        return;
    }
    block->lineBuffer[block->lineLength++] = (char)c;
    to_terminal(window, &c, 1);
}

void to_oem(const Blocks &b, BYTE *data, int length)
{
    if (b.emu && b.emu->ansi_to_oem && length > 0)
        AnsiToOemBuff(reinterpret_cast<LPCSTR>(data), reinterpret_cast<LPSTR>(data), (UINT)length);
}

// whole: the block is all the caller gave, so a lone CR is really alone.
void send_block(HWND window, const Blocks &b, const BYTE *data, int length, int whole)
{
    static const BYTE padded[] = {kNul, kCr, kNul, kLf, kNul};
    const int loneCr = whole && length == 1 && data[0] == kCr && is_network(b);
    if (loneCr && b.emu && b.emu->ansi_mode_20)
        transport(window, b, padded, (int)sizeof padded);
    else if (loneCr)
        network_key(window, b, kCr);
    else
        transport(window, b, data, length);
    if (whole)
        duplex_echo(window, b, data, length);
    else
        duplex_echo_text(window, b, data, length);
}

void drain(HWND window)
{
    if (sending.draining)
        return;
    sending.draining = 1;
    while (sending.count > 0) {
        const BYTE c = sending.queue[sending.head];
        sending.head = (sending.head + 1) % kQueueSize;
        sending.count--;
        // Each character looks its window up again: a send may run messages.
        const Blocks b = blocks_of(window);
        if (is_network(b))
            network_key(window, b, c);
        else
            transport(window, b, &c, 1);
        duplex_echo(window, b, &c, 1);
    }
    sending.draining = 0;
}

int enqueue(BYTE c)
{
    if (sending.count >= kQueueSize)
        return 0;
    sending.queue[(sending.head + sending.count) % kQueueSize] = c;
    sending.count++;
    return 1;
}

int hex_value(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = std::tolower(c);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

} // namespace

SendHooks send_set_hooks(const SendHooks *hooks)
{
    const SendHooks old = sending.hooks;
    sending.hooks = hooks ? *hooks : SendHooks{};
    return old;
}

void sendRawToHost(HWND window, const BYTE *data, int length)
{
    const Blocks b = blocks_of(window);
    if (!data || length <= 0)
        return;
    if (b.tty && b.tty->connection_kind == CONNECTION_SERIAL && !is_local(b)) {
        for (int i = 0; i < length; i++)
            transport(window, b, data + i, 1);
    } else {
        transport(window, b, data, length);
    }
}

void sendCharToHost(HWND window, BYTE c)
{
    const Blocks b = blocks_of(window);
    if (!b.tty)
        return;
    to_oem(b, &c, 1);
    if (b.block && line_mode(b)) {
        line_edit(window, b, c);
        return;
    }
    // A full queue drops the character, as a failed allocation would.
    if (!enqueue(c))
        return;
    drain(window);
}

void sendToHost(HWND window, const BYTE *data, int length)
{
    if (!data || length <= 0) {
        sendCharToHost(window, kNul);
        return;
    }
    const Blocks b = blocks_of(window);
    if (!b.tty)
        return;
    if (b.block && line_mode(b)) {
        for (int i = 0; i < length; i++)
            line_edit(window, b, data[i]);
        return;
    }
    BYTE buffer[kChunk];
    for (int at = 0; at < length; at += kChunk) {
        const int n = length - at < kChunk ? length - at : kChunk;
        std::memcpy(buffer, data + at, (size_t)n);
        to_oem(b, buffer, n);
        send_block(window, b, buffer, n, n == length);
    }
}

void sendDefinition(HWND window, const char *definition)
{
    if (!definition)
        return;
    const Blocks b = blocks_of(window);
    const int type = emulation_of(b);
    // The QNX type's "0x" and two hexadecimal digits: that one byte.
    if (type == EMU_QNX && definition[0] == '0' && (definition[1] == 'x' || definition[1] == 'X') &&
        hex_value(definition[2]) >= 0 && hex_value(definition[3]) >= 0 && !definition[4]) {
        const BYTE c = (BYTE)(hex_value(definition[2]) * 16 + hex_value(definition[3]));
        sendToHost(window, &c, 1);
        return;
    }
    BYTE bytes[KEY_DEFINITION_MAX * 2 + 2];
    int n = keys_decode(definition, bytes, (int)sizeof bytes);
    if (n >= 2 && bytes[0] == kEsc && type == EMU_VT220 && b.emu && b.emu->c1_controls &&
        (bytes[1] == '[' || bytes[1] == 'O')) {
        bytes[1] = bytes[1] == '[' ? kCsi : kSs3;
        std::memmove(bytes, bytes + 1, (size_t)--n);
    }
    // ANSI: ESC [ n z asks for copy n rather than going to the host.
    if (type == EMU_ANSI && n >= 4 && bytes[0] == kEsc && bytes[1] == '[' && bytes[n - 1] == 'z') {
        int number = 0, digits = 0;
        for (int i = 2; i < n - 1 && std::isdigit(bytes[i]); i++, digits++)
            number = number * 10 + (bytes[i] - '0');
        if (digits == n - 3) {
            PostMessage(window, WM_COMMAND, kCopiesCommand, number);
            return;
        }
    }
    sendToHost(window, bytes, n);
}
