# lairs-replay for Node.js, built by emcmake beside the page as the same lairs_wasm GAME (-Oz, no
# exceptions, emmalloc, Asyncify leaving the same functions alone) from the same game sources, so
# that the test command can hold the WebAssembly game to the native one: the same dumps and
# screens from the same tapes. Not built for the site: `cmake --build build-web --target
# lairs-replay` makes build-web/node/lairs-replay.js (the module inside it), run as
# `node lairs-replay.js ...` with the same arguments as the native one, on the machine's own
# files. Its PNGs come from a small writer of the project's own (png_stored.cpp), libpng not
# being there for emscripten.
lairs_wasm(lairs-replay GAME EXCLUDE_FROM_ALL DIRECTORY ${CMAKE_BINARY_DIR}/node ENVIRONMENT node
  SOURCES
  src/platform/command_line.cpp
  src/platform/files/png_stored.cpp
  src/tape_run.cpp
  tools/replay/main.cpp
  OPTIONS
  -sNODERAWFS=1
  -sALLOW_MEMORY_GROWTH=1
  # The module in the script itself: this emscripten would fetch a .wasm beside it, which
  # Node's fetch takes for a web address.
  -sSINGLE_FILE=1
)
