# The level editor's page (emcmake): lairs-check's reader, findings and solver over the game's
# own loaders, as C functions for the page and its solver's worker, with the shipped Chars
# files inside. Included by the top CMakeLists.txt under emcmake, after web/web.cmake, with
# LAIRS_GAME_SOURCES and LAIRS_CHECK_SOURCES set.
set(editor_chars ${PROJECT_SOURCE_DIR}/game/Chars)
lairs_wasm(lairs_editor_core DIRECTORY ${site}/editor OUTPUT_NAME editor_core
  ENVIRONMENT web,worker MODULE LairsEditor
  SOURCES
  web/editor/editor_api.cpp
  tools/editor/editor.cpp
  ${LAIRS_CHECK_SOURCES}
  tools/art/reading.cpp
  tools/art/sheet.cpp
  OPTIONS
  -sALLOW_MEMORY_GROWTH=1
  "-sEXPORTED_FUNCTIONS=['_malloc','_free','_ResultLength','_EditorOpen','_EditorSave','_EditorWhy','_EditorCheck','_EditorCheckFile','_EditorOpenChecked','_EditorCheckAll','_EditorSplice','_EditorRecheck','_EditorContext','_EditorCheckAfter','_EditorAdopt','_EditorTiles','_EditorShipped','_EditorPictures','_EditorSavePictures']"
  "-sEXPORTED_RUNTIME_METHODS=['UTF8ToString','HEAPU8']"
  "SHELL:--embed-file ${editor_chars}@/game/Chars"
)
target_include_directories(lairs_editor_core PRIVATE tools)
file(GLOB editor_embedded ${editor_chars}/*)
set_property(TARGET lairs_editor_core APPEND PROPERTY LINK_DEPENDS ${editor_embedded})

# The editor's page in the site's editor/, as in web/editor/ (it reaches the game's page and
# its modules in the folder above).
file(GLOB editor_pages RELATIVE ${PROJECT_SOURCE_DIR}/web/editor
  ${PROJECT_SOURCE_DIR}/web/editor/*.js ${PROJECT_SOURCE_DIR}/web/editor/*.html ${PROJECT_SOURCE_DIR}/web/editor/*.css)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/web/editor)
foreach(file ${editor_pages})
  configure_file(${PROJECT_SOURCE_DIR}/web/editor/${file} ${site}/editor/${file} COPYONLY)
endforeach()
