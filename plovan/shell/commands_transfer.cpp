// The transfer menu (900-918): the rules that need no transfer running,
// then the transfer driver.
#include "commands_parts.h"

#include "capture/capture.h"
#include "directory/directory.h"
#include "keyboard/keys.h"
#include "transfer/transfer.h"

#include <string>

namespace {

constexpr int kHostUpload = 900, kNeedsLineA = 905, kNeedsLineB = 906, kTextReceive = 916, kHostDownload = 918;
constexpr int kFilePrompt = 3361;
constexpr char kReceiveCommand[] = "rz\r";
constexpr char kSendCommand[] = "sz ";

void send_text(HWND window, const std::string &text)
{
    sendToHost(window, reinterpret_cast<const BYTE *>(text.data()), (int)text.size());
}

} // namespace

int commands_transfer(HWND window, int command, LPARAM lParam)
{
    if (!shell_tty(window) || transfer_running(window))
        return 1;
    const int online = commands_online(window);
    if (!online && (command == kNeedsLineA || command == kNeedsLineB || command == kTextReceive ||
                    command == kHostUpload || command == kHostDownload))
        return 1;
    switch (command) {
    case kHostUpload:
        send_text(window, kReceiveCommand);
        return 1;
    case kTextReceive:
        return capture_command(window, command, lParam);
    case kHostDownload: {
        const SettingsBlock *block = shell_settings(window);
        if (directory_reply_prompt_id(window, kFilePrompt, "") && block && block->replyText[0])
            send_text(window, std::string(kSendCommand) + block->replyText + "\r");
        return 1;
    }
    default:
        transfer_command(window, command);
        return 1;
    }
}
