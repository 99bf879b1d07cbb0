# The sizes of the Windows program's icon: the design's 16 pixels as they
# are, and the rendered face at the sizes Windows shows from 100 % to 200 %
# (small icons 16 to 32, large ones 32 to 64) and at the shell's largest.
set(MEKKORO_WINDOWS_ICON_SIZES 16 20 24 32 40 48 64 256)
