/* Geometry of the screen buffer: two parallel arrays with a fixed stride of
 * 180 cells, so every cell address is a multiply-add. */
#ifndef PLOVAN_COMMON_SCREEN_H
#define PLOVAN_COMMON_SCREEN_H

#define SCREEN_STRIDE 180        /* cells per buffer row */
#define SCREEN_BUFFER_ROWS 65    /* rows in the buffer */
#define SCREEN_CELLS (SCREEN_BUFFER_ROWS * SCREEN_STRIDE) /* 11,700 */
#define SCREEN_MAX_ROWS 64       /* largest live screen */
#define SCREEN_MAX_COLS 180
#define SCREEN_SAVED_ROWS 64     /* rows of the saved live screen */

#define SCREEN_INDEX(row, col) ((row) * SCREEN_STRIDE + (col))

#define HISTORY_CHUNK_LINES 72   /* lines per history allocation */
#define HISTORY_INDEX_SIZE 32768 /* entries of the history index (a power of two: it is a ring) */
#define HISTORY_MAX_SCROLLBACK 32702 /* largest scrollback setting */

#endif
