# Cross build for 64-bit ARM (the phones' architecture) with Debian's cross toolchain
# (g++-aarch64-linux-gnu) against the arm64 multiarch development packages; the binaries run
# under qemu-user, which ctest uses as the emulator. `make cross-test` uses this file.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(triple aarch64-linux-gnu)

set(CMAKE_C_COMPILER ${triple}-gcc)
set(CMAKE_CXX_COMPILER ${triple}-g++)

# Libraries and headers of the target only; programs (the host's tools) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${triple} /usr/lib/${triple})
set(CMAKE_LIBRARY_ARCHITECTURE ${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# pkg-config reads the target's .pc files (and the architecture-independent ones) only.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${triple}/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# The binaries run on the arm64 C library that multiarch installs in /lib/aarch64-linux-gnu (the
# same release as every other arm64 library there). Not `-L /usr/aarch64-linux-gnu`: that pairs
# the cross toolchain's older dynamic loader with the newer C library, and threads then hang.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
