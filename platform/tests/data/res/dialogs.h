// Ids of the dialog manager's test dialogs.
#pragma once

#define IDC_NAME_LABEL 100
#define IDC_NAME 101
#define IDC_NOTES_LABEL 102
#define IDC_NOTES 103
#define IDC_PARITY 110
#define IDC_NONE 111
#define IDC_EVEN 112
#define IDC_ODD 113
#define IDC_ECHO 120
#define IDC_WRAP 121
#define IDC_BELL 122
#define IDC_LIST_LABEL 130
#define IDC_LIST 131
#define IDC_SPEED_LABEL 132
#define IDC_SPEED 133
#define IDC_PORT_LABEL 134
#define IDC_PORT 135
#define IDC_VOLUME 140
#define IDC_TESTICON 141
#define IDC_FRAME 142
#define IDC_STATUS 143
#define IDC_HELP 150
#define IDC_APPLY 151
#define IDC_HIDDEN 152
#define IDC_OFF 153
#define IDC_PLAIN 154

#define IDI_TEST 300

#define IDM_NEW 200
#define IDM_OPEN 201
#define IDM_EXIT 202
#define IDM_COPY 210
#define IDM_PASTE 211
#define IDM_WRAP 212
#define IDM_SENDTEXT 213
#define IDM_SENDBIN 214
#define IDM_DIAL 220

#define IDC_TABS 314
