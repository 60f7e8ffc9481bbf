// Helpers shared by the files of the telnet machine.
#pragma once

#include "telnet.h"

// Adds bytes to net_reply, sending it first when it is full.
void telnetQueue(TelnetInfo *t, const uint8_t *data, int length);
// Queues IAC command option and traces it as sent.
void telnetQueueOption(TelnetInfo *t, uint8_t command, uint8_t option);
// Sends net_reply with one send and empties it.
void telnetFlushReplies(TelnetInfo *t);
// Sends bytes to the host at once.
int telnetSend(TelnetInfo *t, const uint8_t *data, int length);

void willOption(TelnetInfo *t, uint8_t option);
void wontOption(TelnetInfo *t, uint8_t option);
void doOption(TelnetInfo *t, uint8_t option);
void dontOption(TelnetInfo *t, uint8_t option);
void suboption(TelnetInfo *t);
