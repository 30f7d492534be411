# Every WebAssembly program of the emcmake build is made by lairs_wasm, the one place its flags
# and its sources are said. Included by the top CMakeLists.txt under emcmake, after
# LAIRS_GAME_SOURCES and LAIRS_TAPE_SOURCES.
#
#   lairs_wasm(TARGET [GAME] [EXCLUDE_FROM_ALL] DIRECTORY DIR [OUTPUT_NAME NAME]
#              ENVIRONMENT ENV [MODULE EXPORT_NAME] [SOURCES ...] [OPTIONS ...])
#
# Each is the game's sources and SOURCES, with src/ to include, made as DIR/NAME.js (NAME the
# target's unless given) for ENV (emscripten's -sENVIRONMENT). MODULE makes it an ES module
# whose default export, EXPORT_NAME, starts it. GAME makes it the game as it plays a tape: the
# tape's backends and the state dump beside the rules, built for size with no exceptions, the
# page's sleep unwound by Asyncify (the same transformed code in the page and in the Node.js
# lairs-replay that the test command holds to the native one), emmalloc, and the runtime ended
# with the game. OPTIONS are the program's own link options.
function(lairs_wasm target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "GAME;EXCLUDE_FROM_ALL"
    "DIRECTORY;OUTPUT_NAME;ENVIRONMENT;MODULE" "SOURCES;OPTIONS")
  set(sources ${LAIRS_GAME_SOURCES} ${arg_SOURCES})
  if(arg_GAME)
    list(APPEND sources ${LAIRS_TAPE_SOURCES} src/state_dump.cpp)
  endif()
  set(options)
  if(arg_EXCLUDE_FROM_ALL)
    add_executable(${target} EXCLUDE_FROM_ALL ${sources})
  else()
    add_executable(${target} ${sources})
  endif()
  target_include_directories(${target} PRIVATE src)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${arg_DIRECTORY} SUFFIX .js)
  if(arg_OUTPUT_NAME)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${arg_OUTPUT_NAME})
  endif()
  if(arg_GAME)
    # The game is far from busy: built for size.
    target_compile_options(${target} PRIVATE -fno-exceptions -Oz)
    # Asyncify unwinds every function that may reach the page's sleep, and it counts any call
    # through a pointer as one that may: so the library's allocation, strings, stdio and type
    # information, which never sleep, are named as functions it leaves alone (a third of the
    # wasm otherwise).
    list(APPEND options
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
      -sEXIT_RUNTIME=1)
  endif()
  list(APPEND options -sENVIRONMENT=${arg_ENVIRONMENT})
  if(arg_MODULE)
    list(APPEND options -sMODULARIZE=1 -sEXPORT_ES6=1 -sEXPORT_NAME=${arg_MODULE})
  endif()
  target_link_options(${target} PRIVATE ${options} ${arg_OPTIONS})
endfunction()
