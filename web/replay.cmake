# lairs-replay for Node.js, built by emcmake beside the page with the page's own flags (-Oz, no
# exceptions, emmalloc, ASYNCIFY) from the same game sources, so that the test command can hold
# the WebAssembly game to the native one: the same dumps and screens from the same tapes. Not
# built for the site: `cmake --build build-web --target lairs-replay` makes
# build-web/node/lairs-replay.js (the module inside it), run as `node lairs-replay.js ...`
# with the same arguments as the native one, on the machine's own files. Its PNGs come from a
# small writer of the project's own (png_stored.cpp), libpng not being there for emscripten.
add_executable(lairs-replay EXCLUDE_FROM_ALL ${LAIRS_GAME_SOURCES}
  src/platform/backends/headless_backend.cpp
  src/platform/files/png_stored.cpp
  src/platform/backends/recording_backend.cpp
  src/platform/backends/watch_backend.cpp
  src/tape_run.cpp
  src/state_dump.cpp
  tools/replay/main.cpp
)
target_include_directories(lairs-replay PRIVATE src)
target_compile_options(lairs-replay PRIVATE -fno-exceptions -Oz)
set_target_properties(lairs-replay PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/node
  SUFFIX .js)
target_link_options(lairs-replay PRIVATE
  -fno-exceptions
  -Oz
  -sASYNCIFY
  -sMALLOC=emmalloc
  -sENVIRONMENT=node
  -sNODERAWFS=1
  -sALLOW_MEMORY_GROWTH=1
  -sEXIT_RUNTIME=1
  # The module in the script itself: this emscripten would fetch a .wasm beside it, which
  # Node's fetch takes for a web address.
  -sSINGLE_FILE=1
)
