# The web build's toolchain: Emscripten's own CMake platform file, from the
# emscripten found on PATH (emcc) or at $EMSCRIPTEN, wherever it is
# installed.
#
#   cmake -S . -B build/web -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/emscripten.toolchain.cmake
#
# emcc is a script in the emscripten folder itself (an SDK) or a link to one
# there (a distribution's /usr/bin/emcc), so the folder is where the real
# emcc lives.
if(DEFINED ENV{EMSCRIPTEN})
  set(bondscope_emscripten_root "$ENV{EMSCRIPTEN}")
else()
  find_program(BONDSCOPE_EMCC emcc REQUIRED)
  file(REAL_PATH "${BONDSCOPE_EMCC}" bondscope_emcc)
  get_filename_component(bondscope_emscripten_root "${bondscope_emcc}"
                         DIRECTORY)
endif()
set(bondscope_emscripten_platform
    "${bondscope_emscripten_root}/cmake/Modules/Platform/Emscripten.cmake")
if(NOT EXISTS "${bondscope_emscripten_platform}")
  message(FATAL_ERROR "no Emscripten.cmake under ${bondscope_emscripten_root}; "
                      "set EMSCRIPTEN to the emscripten folder")
endif()

# emcc optimises the JavaScript it writes with node and the acorn parser.
# An SDK carries its own copy; a distribution's emscripten uses the system's
# node modules, which node finds only through NODE_PATH: look for acorn
# there and hand its folder to every emcc run, in the configure step (the
# compiler checks) and the build (the link steps).
find_path(
  BONDSCOPE_NODE_MODULES acorn/package.json
  HINTS ENV NODE_PATH "${bondscope_emscripten_root}/node_modules"
  PATHS /usr/share/nodejs /usr/lib/nodejs /usr/lib/node_modules
  NO_CMAKE_FIND_ROOT_PATH)
if(BONDSCOPE_NODE_MODULES)
  set(ENV{NODE_PATH} "${BONDSCOPE_NODE_MODULES}")
  set(CMAKE_CXX_LINKER_LAUNCHER "${CMAKE_COMMAND}" -E env
                                "NODE_PATH=${BONDSCOPE_NODE_MODULES}")
endif()

include("${bondscope_emscripten_platform}")
