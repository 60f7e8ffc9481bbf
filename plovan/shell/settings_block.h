/* The settings block: one record per running copy holding the shell's own
 * state and the in-memory image of the settings file (the program settings
 * of [TERM] and [UserFonts], and the settings of the current directory
 * entry). Zero-filled when allocated; the settings store fills it.
 *
 * Strings are fixed, zero-terminated arrays; where the settings file gives a
 * maximum length the array holds exactly that many characters plus the zero.
 */
#ifndef PLOVAN_SHELL_SETTINGS_BLOCK_H
#define PLOVAN_SHELL_SETTINGS_BLOCK_H

#include <windows.h>

#include "../../logo/include/qrxlogo.h"

/* Longest path the settings keep (the program path is at most 511). */
#define SETTINGS_PATH_MAX 512
/* Plain text values without a stated maximum. */
#define SETTINGS_TEXT_MAX 256

#define SETTINGS_COPY_MAX 99
#define SETTINGS_BUTTON_SETS 3
#define SETTINGS_BUTTONS 8
#define SETTINGS_USER_FONTS 3
#define SETTINGS_ANSI_MAP 16

/* Lengths given by the settings file's vocabulary (characters, no zero). */
#define PREFIX_MAX 126
#define USERFONT_MAX 142
#define FORMATPRINT_START_MAX 79
#define SCRIPT_MAX 142
#define TITLE_MAX 78
#define ANSWERBACK_MAX 29
#define TERMID_MAX 29
#define FTPCOMMAND_MAX 1022
#define PIN_MAX 49
#define SUFFIX_MAX 10
#define REPLY_TEXT_MAX 255

/* Connection kinds (entry key network). */
#define CONNECTION_SERIAL 1
#define CONNECTION_NETWORK 2

typedef struct SettingsBlock {
    /* ---- Shell state ---------------------------------------------------- */
    HWND mainWindowCopy;
    HINSTANCE instanceCopy;
    HTASK ownTask;
    HMODULE languageLibrary;
    HMENU mainMenu, menuPopup2, windowMenu;
    HMENU mouseMenu, mousePopup;
    HMODULE tabLibrary, ctl3dLibrary, socketsLibrary;
    char programDirectory[SETTINGS_PATH_MAX]; /* always ends in "/" */
    char settingsFile[SETTINGS_PATH_MAX];
    char colourFile[SETTINGS_PATH_MAX];
    char connectionFile[SETTINGS_PATH_MAX]; /* empty: none in use */
    char currentEntry[SETTINGS_TEXT_MAX];   /* also its section name */
    int noScript;
    int commandLineHostFallback;
    char targetHost[SETTINGS_TEXT_MAX];
    char entryScriptName[SETTINGS_PATH_MAX]; /* the entry's own script while the firewall's runs */
    int targetPort; /* the command-line port kept with the host fallback; 0: 23 */
    int numLockAtStart;
    int copyNumber;
    HWND copyWindows[SETTINGS_COPY_MAX];
    int copyCommands[SETTINGS_COPY_MAX];
    int copyCount;
    int closeWithoutAsking;
    int commandsDisabled;
    int settingsReadOnly; /* READONLYINI: every write is skipped */

    /* ---- Script block (one of the six) ---------------------------------- */
    HGLOBAL hScriptBlock;
    void *scriptBlock; /* ScriptBlock */

    /* ---- Main window ----------------------------------------------------- */
    int waitDepth;     /* nested waits (connect, replay) running inside a message */
    int closeDeferred; /* a close came during such a wait: it is posted again after it */
    /* The entry's LMC is the mouse click mode and its TIME the clock mode;
     * the logo's "shown" flag is logoPicture.logoShown. */
    int hasFocus;
    int selectionAllowed;  /* a connection attempt has run */
    int selectionDragging;
    int selectionStart;    /* cell index (row * 180 + column) of the anchor; -1 none */
    int selectionEnd;      /* -2 none */
    DWORD rightClickPoint; /* client x low word, y high word */
    DWORD programStartTime; /* seconds */
    int inputHeld;          /* reading paused while the view is scrolled back */
    int clientWidth, clientHeight; /* kept by WM_SIZE for command 362 */
    HWND statusBarWindow;
    HWND toolBarWindow;   /* 0 while hidden */
    HWND buttonBarWindow; /* 0 while not shown */
    int statusBarCommandBase;
    HBITMAP statusPictures[10]; /* by pane; the bar does not own them */
    HWND ftpServerWindow;       /* the FTP server's window found at start-up */
    HINSTANCE watchedInstance;  /* timer 3: the program a script started */
    logoRecord logoPicture; /* the LOGO file as loaded */
    int tapiUnavailable;    /* 1 from start-up on: the telephony line layer is off */
    int screenHeld;         /* command 309: reading paused and the host sent XOFF */
    int statusPictureIds[10]; /* by pane: the picture shown, kept for a new bar */

    /* ---- Commands -------------------------------------------------------- */
    int keypadApplication;      /* 1 after ESC = (application keypad), 0 after ESC > and at start */
    char lineBuffer[255];       /* LINEMODE: the line typed so far */
    int lineLength;
    int showKeyCodes;           /* command 12300 */
    int keyboardMarking;        /* command 11017 until 11001 */
    int cursorSelectMode;       /* arrows extend the selection: 1 waits for Shift, 2 anchored */
    int cursorSelectAnchor;     /* cell index of the keyboard selection's anchor */
    int markSavedRow, markSavedCol; /* the emulator's cursor before 11017 */
    HINSTANCE ftpServerInstance; /* the FTP server this copy started */
    HTASK ftpServerTask;
    HWND ftpServerStarted;       /* its window once found */
    int ftpServerRunning;        /* as the last command 301 said */
    char pendingScript[SETTINGS_PATH_MAX]; /* command 3026 runs it (a smart-button request fills it) */

    /* ---- Phone directory and connecting --------------------------------- */
    int connecting;        /* from the start of a connect until the transport answers */
    int networkConnecting; /* the network layer is still opening the socket */
    int numLockAtConnect;  /* restored at disconnect */
    char replyPrompt[SETTINGS_TEXT_MAX];  /* title of the prompt dialogs */
    char replyDefault[SETTINGS_TEXT_MAX]; /* "******" makes the reply a password field */
    char replyText[REPLY_TEXT_MAX + 1];
    COLORREF directoryListForeground; /* [Phone Directory] ForegroundColor */
    COLORREF directoryListBackground; /* [Phone Directory] BackgroundColor */

    /* ---- Program settings: files and language --------------------------- */
    char modemSetup[SETTINGS_TEXT_MAX];  /* MODEMSETUP */
    char iniFile[SETTINGS_PATH_MAX];     /* INIFILE */
    char language[SETTINGS_TEXT_MAX];    /* LANGUAGE */
    char host[SETTINGS_TEXT_MAX];        /* HOST */
    char printerName[SETTINGS_TEXT_MAX]; /* PrinterName */
    char printerDriver[SETTINGS_TEXT_MAX];
    char printerPort[SETTINGS_TEXT_MAX];

    /* ---- Program settings: switches ------------------------------------- */
    int accelerators;     /* Accelerators */
    int logoOnDisconnect; /* LogoOnDisconnect */
    int noBlink;          /* NOBLINK */
    int oemToDec;         /* OEMtoDEC */
    int oemFont;          /* OEMFont */
    int protectPhoneBook; /* ProtectPhoneBook */
    int pds;              /* PDS */
    int localPort;        /* LocalPort */
    int colorType;        /* ColorType */
    int screenReSize;     /* ScreenReSize */
    int ftDelay;          /* FTDELAY */
    int ftnDelay;         /* FTNDELAY */
    int bellType;         /* belltype */
    int hostKeys;         /* HOSTKEYS */

    /* ---- Program settings: the second serial port ----------------------- */
    int port1;     /* Port1, written as PORT1 */
    long baud1;    /* Baud1 */
    int parity1;   /* Parity1 */
    int stopBits1; /* StopBits1 */
    int byteSize1; /* ByteSize1 */
    int flowControl1;
    int ignoreCarrier1;

    /* ---- Program settings: terminal, printing, transfers ---------------- */
    int noActivityTimer; /* NOACTIVITYTIMER, seconds */
    int lk450;
    int tpIff, tpCrLf;   /* TPIFF, TPCRLF */
    int hScroll;         /* HSCROLL */
    int mappingOn;       /* [TERM] MAPPING */
    int characterMapping;
    int ansiToOem;
    int toolBar;   /* TOOLBAR */
    int buttonBar; /* ButtonBar */
    int keypad;    /* KEYPAD */
    char wavFile[SETTINGS_PATH_MAX];
    char bbScript[SETTINGS_PATH_MAX];
    int zmodem;
    int gc;
    int bell;
    int port; /* Port: serial port of serial entries */
    int tpOptions;
    int dialTime;
    int keyPadSend;
    int ape;
    char editor[SETTINGS_PATH_MAX];
    char printer[SETTINGS_PATH_MAX];
    char browser[SETTINGS_PATH_MAX];
    char prefix[PREFIX_MAX + 1];
    char ftpServer[SETTINGS_PATH_MAX];
    char ftpProgram[SETTINGS_PATH_MAX];
    char userPrintFile[SETTINGS_PATH_MAX];
    int userPrintFileType;

    /* ---- Program settings: firewall ------------------------------------- */
    int firewall;      /* [TERM] FIREWALL */
    int firewallSocks; /* FIREWALLSOCKS */
    char firewallName[SETTINGS_TEXT_MAX];
    char firewallScript[SETTINGS_PATH_MAX];
    char firewallUser[SETTINGS_TEXT_MAX];
    int firewallPort; /* FIREWALL_PORT */

    /* ---- Program settings: display, telephony, logs, logo --------------- */
    int fastScroll;
    int tapiDevice, useTapi; /* read and saved, no effect */
    char modemHangup[SETTINGS_TEXT_MAX];
    char logging[SETTINGS_PATH_MAX];
    char formatPrintStart[FORMATPRINT_START_MAX + 1];
    int formatPrintLines;
    char logo[SETTINGS_PATH_MAX];
    int logoX, logoY;
    char mask[SETTINGS_TEXT_MAX];
    char download[SETTINGS_PATH_MAX];
    char upload[SETTINGS_PATH_MAX];
    int localPrint;
    int quickWindow;
    int maxInstancePresent; /* MAXINSTANCE absent: no limit */
    int maxInstance;
    char smallFont[SETTINGS_TEXT_MAX];  /* SMALLFONT, font text */
    char mediumFont[SETTINGS_TEXT_MAX]; /* MEDIUMFONT */
    char largeFont[SETTINGS_TEXT_MAX];  /* LARGEFONT */
    char userFonts[SETTINGS_USER_FONTS][USERFONT_MAX + 1]; /* [UserFonts] FON1..3 */
    int colourMap[SETTINGS_ANSI_MAP]; /* colour file [MAPPING] "00".."15" */

    /* ---- Entry: connection ---------------------------------------------- */
    char phone[SETTINGS_TEXT_MAX]; /* Phone */
    int network;                   /* CONNECTION_SERIAL or CONNECTION_NETWORK */
    int emulation;
    int numLockFollowsKeypad; /* emulation 3, 5 or above 9 */
    int telnetPort;           /* TELNETPORT */
    char script[SCRIPT_MAX + 1];
    char title[TITLE_MAX + 1];

    /* ---- Entry: screen and keyboard ------------------------------------- */
    int maxRows, maxCols;
    int scrollLines; /* SCROLL_LINES */
    int cursor;
    int autoWrap;
    int newLine;
    int backSpace;
    int duplex;
    int forceCr, forceLf, lineMode;
    char answerback[ANSWERBACK_MAX + 1];
    char termId[TERMID_MAX + 1];
    int boldOverride, lineOverride, colourOverride;
    char keyName[SETTINGS_TEXT_MAX]; /* KEYNAME */
    char mapping[SETTINGS_PATH_MAX]; /* entry MAPPING file */
    char colorName[SETTINGS_TEXT_MAX];

    /* ---- Entry: fonts --------------------------------------------------- */
    LOGFONT screenFont; /* FONT, or the preset by screen width, or the default */
    LOGFONT font132;    /* FONT132, or the screen font at 13/15 high */
    int font132Given;   /* the entry has FONT132 */
    int fontTextBad;    /* a font text could not be read: the shell shows 3146 */

    /* ---- Entry: colours ------------------------------------------------- */
    COLORREF bg, fg;
    COLORREF boldColor;       /* bold_color */
    COLORREF underscoreColor; /* underscore_color */
    COLORREF blinkColor;      /* blink_color */
    COLORREF revColor;        /* rev_color */
    COLORREF revColorBg;      /* rev_color_bg */
    COLORREF ldFg, ldBg;      /* ldFG, ldBG */

    /* ---- Entry: behaviour ----------------------------------------------- */
    int scanCodes;
    int noAppMode;
    int lmc;
    int tbi;
    int time;
    int quick;
    int activeButtons;
    char buttonTitle[SETTINGS_BUTTON_SETS][SETTINGS_BUTTONS][SETTINGS_TEXT_MAX];
    char buttonKey[SETTINGS_BUTTON_SETS][SETTINGS_BUTTONS][SETTINGS_TEXT_MAX];
    char ftpCommand[FTPCOMMAND_MAX + 1];
    char user[SETTINGS_TEXT_MAX];
    char rloginUserId[SETTINGS_TEXT_MAX]; /* RLOGIN_USERID */
    int fSecure;                          /* FSECURE */
    int desLogin;                         /* Deslogin */
    int entryNoFirewall;                  /* entry FIREWALL: this entry skips the firewall */
    int posX, posY, posDX, posDY;         /* PosX, PosY, PosdX, PosdY */

    /* ---- Entry: serial line --------------------------------------------- */
    long baud;
    int parity, stopBits, byteSize;
    int flowControl;
    int ignoreCarrier;
    int tone;
    int direct;
    /* The program values unless the entry (or, for the modem strings, [TERM]
     * of the entry's file) has its own. */
    int entryPort;
    int entryTapiDevice, entryUseTapi;
    char entryModemSetup[SETTINGS_TEXT_MAX];
    char entryModemHangup[SETTINGS_TEXT_MAX];
    char pin[PIN_MAX + 1]; /* in the clear in memory */
    int pinFlag;
    char suffix[SUFFIX_MAX + 1];
} SettingsBlock;

#endif
