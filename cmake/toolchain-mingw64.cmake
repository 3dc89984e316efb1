# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (package g++-mingw-w64-x86-64), the
# posix thread model. Programs are linked statically so that they run on a bare Windows without
# the compiler's DLLs: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake ...
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(EAT_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${EAT_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${EAT_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${EAT_MINGW_PREFIX}-windres)

# Headers and libraries come from the MinGW tree only; programs (code generators) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${EAT_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# The sound libraries cross-built by scripts/build-windows-deps (-DEAT_WINDOWS_DEPS=PREFIX) are
# found there, and pkg-config looks there and in the MinGW tree only, never at the host's
# libraries; it gives what a static link needs (the libraries' own dependencies, in order).
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES EAT_WINDOWS_DEPS)
set(EAT_PKG_CONFIG_LIBDIR /usr/${EAT_MINGW_PREFIX}/lib/pkgconfig)
if(EAT_WINDOWS_DEPS)
  list(APPEND CMAKE_FIND_ROOT_PATH ${EAT_WINDOWS_DEPS})
  set(EAT_PKG_CONFIG_LIBDIR "${EAT_WINDOWS_DEPS}/lib/pkgconfig:${EAT_PKG_CONFIG_LIBDIR}")
endif()
set(ENV{PKG_CONFIG_LIBDIR} "${EAT_PKG_CONFIG_LIBDIR}")
set(ENV{PKG_CONFIG_PATH} "")
set(PKG_CONFIG_ARGN --static)
