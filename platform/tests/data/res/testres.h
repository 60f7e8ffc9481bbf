/* Ids of the test resources; shared by the script and the tests, the way a
 * program's header gives its ids to its resource script. */
#ifndef TESTRES_H
#define TESTRES_H

#define IDS_HELLO 1
#define IDS_TAB 2
#define IDS_QUOTE 17
#define IDS_LONG 3000
#define IDS_UMLAUT 3001
#define IDS_CAPTION 3016

#define IDM_BASE 100
#define IDM_OPEN (IDM_BASE + 1)
#define IDM_EXIT (IDM_BASE + 2)
#define IDM_COPY 11001
#define IDM_DEEP 120
#define IDM_HELP 130

#define IDC_VERSION 200
#define IDC_NAME 201
#define IDC_LIST 202

#define IDB_LOGO 400
#define IDR_DATA 401

#ifdef __cplusplus
/* C++ only: the resource compiler reads the lines above and skips this. */
inline int testres_unused(int x) { return x; }
#endif

#endif
