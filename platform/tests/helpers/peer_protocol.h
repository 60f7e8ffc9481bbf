// Messages and control ids of the test peer program (peer.cpp).
#pragma once

#define PEER_ADD (WM_USER + 1)      // returns wParam + lParam
#define PEER_RECORD (WM_USER + 2)   // logged as "record wParam lParam"
#define PEER_SLOW_ADD (WM_USER + 3) // wParam + lParam after 300 ms
#define PEER_SEND_AT (WM_USER + 4)  // at CLOCK_MONOTONIC ms wParam, SendMessage((HWND)lParam, PEER_SLOW_ADD, 20, 22); logs "sent 0 result"

#define PEER_SLEEP (WM_USER + 5)   // sleeps wParam ms, returns 1
#define PEER_MESSAGEBOX (WM_USER + 6) // MessageBox "Question?" (OK/Cancel); logs "box 0 answer"
// Logs "origin wParam LayerMessageFromOtherProcess()"; wParam 1 also sends
// itself PEER_ORIGIN 2 and posts itself PEER_ORIGIN 0.
#define PEER_ORIGIN (WM_USER + 7)

#define PEER_BUTTON_ID 1000
#define PEER_EDIT_ID 1001
#define PEER_LOG_ID 1002
