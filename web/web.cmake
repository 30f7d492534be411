# The game on a web page, built with emscripten. Included by the top CMakeLists.txt under
# emcmake, after LAIRS_GAME_SOURCES.
add_executable(lairs ${LAIRS_GAME_SOURCES}
  src/web_main.cpp
  src/platform/backends/web_backend.cpp
  src/platform/backends/web_keys.cpp
  # Recording every game, and watching a tape: the tape's rules and the state dump.
  src/platform/backends/headless_backend.cpp
  src/platform/backends/recording_backend.cpp
  src/platform/backends/watch_backend.cpp
  src/state_dump.cpp
)
target_include_directories(lairs PRIVATE src)
# Built for size: the page is fetched on every first visit, and the game is far from busy.
target_compile_options(lairs PRIVATE -fno-exceptions -Oz)

set(site ${CMAKE_BINARY_DIR}/site)
set(game ${PROJECT_SOURCE_DIR}/game)
set_target_properties(lairs PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${site}
  SUFFIX .js)
# Asyncify unwinds every function that may reach the page's sleep, and it counts any call
# through a pointer as one that may: so the library's allocation, strings, stdio and type
# information, which never sleep, are named as functions it leaves alone (a third of the
# wasm otherwise).
target_link_options(lairs PRIVATE
  -fno-exceptions
  -Oz
  -sASYNCIFY
  "-sASYNCIFY_IMPORTS=['PageSleep']"
  "-sASYNCIFY_REMOVE=['operator new*','std::__2::__libcpp_allocate*','std::__2::allocator*',\
'std::__2::basic_string*','std::__2::vector*','std::__2::error_category*','__cxxabiv1::*',\
'std::__2::__fs::*','fclose','fflush','close_file','__toread','__uflow','fread','__fwritex',\
'out','pad','fmt_fp','pop_arg','printf_core','__vfprintf_internal','vsnprintf',\
'snprintf','fiprintf','ungetc','__stdio_exit','__funcs_on_exit']"
  -sMALLOC=emmalloc
  -sTEXTDECODER=2
  -sSUPPORT_ERRNO=0
  -sENVIRONMENT=web
  # An ES module whose default export starts the game: game.js imports it and hands it the
  # settings of its run, no global between them.
  -sMODULARIZE=1
  -sEXPORT_ES6=1
  -sEXPORT_NAME=LairsGame
  # The settings game.js gives the runtime, and no other: the runtime's code that would read
  # the rest (stdin, locateFile, the status line, ...) is left out; preRun is the embedded
  # files' own.
  "-sINCOMING_MODULE_JS_API=['instantiateWasm','print','printErr','onAbort','onRuntimeInitialized','preRun']"
  -sINITIAL_MEMORY=16MB
  -sEXIT_RUNTIME=1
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
