# Cross build for 64-bit Windows with Debian's mingw-w64 (see the README's
# Windows section):
#   cmake --build build-windows --target qdeflash
#   cmake --build build-windows --target package    # the zip for download, qdeth-VERSION-win64.zip
# The compilers with POSIX threads: their C++ library has std::mutex and
# std::thread, which GoogleTest needs; -static links the thread library into
# each .exe.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
