# Build settings of the on-device speech engine (scripts/build-whisper.sh passes this file to cmake
# with -C; the engine's cache folder is named after its digest, so a change here means a new build).
#
# ggml's runtime CPU dispatch: one CPU module per instruction-set level, from plain x86-64 to AVX-512
# and AMX, and the engine loads the best one the processor has when it starts. The instruction sets
# of each module are fixed by ggml, so neither the build machine's processor nor the environment
# (SOURCE_DATE_EPOCH turns ggml's default instruction sets off) changes what is built.
set(CMAKE_BUILD_TYPE Release CACHE STRING "")
set(BUILD_SHARED_LIBS ON CACHE BOOL "")
set(GGML_BACKEND_DL ON CACHE BOOL "")
set(GGML_CPU_ALL_VARIANTS ON CACHE BOOL "")
set(GGML_NATIVE OFF CACHE BOOL "")
set(GGML_OPENMP OFF CACHE BOOL "")
set(WHISPER_BUILD_TESTS OFF CACHE BOOL "")
set(WHISPER_BUILD_SERVER OFF CACHE BOOL "")
set(WHISPER_BUILD_EXAMPLES ON CACHE BOOL "")
set(WHISPER_SDL2 OFF CACHE BOOL "")
set(WHISPER_CURL OFF CACHE BOOL "")
# The program, its libraries and the CPU modules live in one folder and find each other there,
# wherever that folder is installed or moved.
set(CMAKE_BUILD_WITH_INSTALL_RPATH ON CACHE BOOL "")
set(CMAKE_INSTALL_RPATH "\$ORIGIN" CACHE STRING "")
