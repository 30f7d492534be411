# The game on a web page, built with emscripten (web/wasm.cmake's lairs_wasm). Included by the
# top CMakeLists.txt under emcmake, after web/wasm.cmake.
set(site ${CMAKE_BINARY_DIR}/site)
set(game ${PROJECT_SOURCE_DIR}/game)
# Recording every game and watching a tape, with the page's backend and keys.
lairs_wasm(lairs GAME DIRECTORY ${site} ENVIRONMENT web
  # An ES module whose default export starts the game: game.js imports it and hands it the
  # settings of its run, no global between them.
  MODULE LairsGame
  SOURCES
  src/web_main.cpp
  src/platform/backends/web_backend.cpp
  src/platform/backends/web_keys.cpp
  # Which screen a key comes to: the page's "Arrow keys walk" works in a level only.
  src/key_screen.cpp
  # A game controller's table, screen by screen.
  src/platform/keys/pad_keys.cpp
  OPTIONS
  -sTEXTDECODER=2
  -sSUPPORT_ERRNO=0
  # The settings game.js gives the runtime, and no other: the runtime's code that would read
  # the rest (stdin, locateFile, the status line, ...) is left out; preRun is the embedded
  # files' own.
  "-sINCOMING_MODULE_JS_API=['instantiateWasm','print','printErr','onAbort','onRuntimeInitialized','preRun']"
  -sINITIAL_MEMORY=16MB
  "-sEXPORTED_RUNTIME_METHODS=['FS']"
  "SHELL:--embed-file ${game}/Chars@/Chars"
  "SHELL:--embed-file ${game}/gothiceng.jhf@/gothiceng.jhf"
  "SHELL:--embed-file ${game}/rowmant.jhf@/rowmant.jhf"
)
# The embedded files are part of the link.
file(GLOB_RECURSE embedded ${game}/Chars/* ${game}/*.jhf)
set_property(TARGET lairs APPEND PROPERTY LINK_DEPENDS ${embedded})

# The page around it, its files as they are in web/ (its scripts without their comment lines),
# and the fonts' notice beside the game that carries them.
find_program(LAIRS_NODE NAMES node nodejs REQUIRED)
file(GLOB page_files RELATIVE ${PROJECT_SOURCE_DIR}/web
  ${PROJECT_SOURCE_DIR}/web/*.css ${PROJECT_SOURCE_DIR}/web/*.html)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/web)
foreach(file ${page_files} manifest.webmanifest)
  configure_file(${PROJECT_SOURCE_DIR}/web/${file} ${site}/${file} COPYONLY)
endforeach()
file(GLOB page_scripts ${PROJECT_SOURCE_DIR}/web/*.js)
set(served_scripts)
foreach(script ${page_scripts})
  get_filename_component(name ${script} NAME)
  list(APPEND served_scripts ${site}/${name})
endforeach()
add_custom_command(OUTPUT ${served_scripts}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${site}
  COMMAND ${LAIRS_NODE} ${PROJECT_SOURCE_DIR}/web/strip_comments.mjs ${site} ${page_scripts}
  DEPENDS ${PROJECT_SOURCE_DIR}/web/strip_comments.mjs ${page_scripts}
  COMMENT "The page's scripts")
add_custom_target(lairs_page_scripts ALL DEPENDS ${served_scripts})
# The page's icons, drawn from the player's sprite.
add_custom_command(OUTPUT ${site}/icon-192.png ${site}/icon-512.png
  COMMAND ${LAIRS_NODE} ${PROJECT_SOURCE_DIR}/web/icons.mjs ${game}/Chars/actor.txt ${site}
  DEPENDS ${PROJECT_SOURCE_DIR}/web/icons.mjs ${game}/Chars/actor.txt
  COMMENT "Drawing the page's icons")
add_custom_target(lairs_icons ALL DEPENDS ${site}/icon-192.png ${site}/icon-512.png)
configure_file(${game}/HERSHEY-FONTS-NOTICE.txt ${site}/HERSHEY-FONTS-NOTICE.txt COPYONLY)
