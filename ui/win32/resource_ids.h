/* Resource ids; read by both the resource compiler and the program. */
#pragma once

#define IDI_MEKKORO 1   /* the first icon group: also the program file's icon */
#define IDR_FRAME0 100  /* frame k is IDR_FRAME0 + k, raw GIF89a data */
#define IDR_FRAME2X0 110  /* the same frame at twice the pixels: IDR_FRAME2X0 + k */
