# The browser build (Emscripten; tools/web.sh configures it): the same engine, game and
# app code as the desktop's with the browser's backends in place of the desktop-only ones
# (engine/web: fetch for HTTP, the page's tab and share sheet for the host, the bundled
# fonts for fontconfig, a PNG writer for SDL_image) and app/web/main.cpp as the entry.
# WEB_DEPS is the prefix of the libraries built for the browser (SDL2, SDL2_ttf, FreeType,
# SDL2_mixer, SQLite, and nlohmann-json's headers).
set(WEB_DEPS "" CACHE PATH "prefix of the libraries built for the browser")
set(WEB_FONTS "/usr/share/fonts/truetype/dejavu" CACHE PATH "folder of DejaVuSans.ttf and DejaVuSans-Bold.ttf")
if(NOT WEB_DEPS)
  message(FATAL_ERROR "WEB_DEPS is not set: build the web version with tools/web.sh")
endif()

# Shared memory everywhere: the game's threads run as Web Workers, which the page starts
# before the game (PTHREAD_POOL_SIZE): a browser starts a new worker only once the main
# thread returns to it, and each costs the page's start a copy of the program. So the
# pool holds the two long-lived threads (the advert scheduler and the sound maker) and
# WEB_TASK_WORKERS that run all work handed off for a while (the start-up art,
# engine/web/WebTasks.cpp; with none, the default, that work runs on the main thread when
# its result is needed); a thread past the pool fails at once rather than waiting for a
# worker that cannot start (PTHREAD_POOL_SIZE_STRICT=2).
set(WEB_TASK_WORKERS 0 CACHE STRING "workers that paint the start-up art side by side (0: the main thread)")
math(EXPR WEB_THREAD_POOL "${WEB_TASK_WORKERS} + 2")
add_compile_options(-pthread -Wall -Wextra -Wno-deprecated-experimental-coroutine)
include_directories(BEFORE SYSTEM ${WEB_DEPS}/include)
# Before emscripten's own SDL 1 headers, which its compiler searches as system headers.
include_directories(BEFORE ${WEB_DEPS}/include/SDL2)
include_directories(BEFORE ${CMAKE_SOURCE_DIR}/engine/web/shim)

file(GLOB ENGINE_CORE CONFIGURE_DEPENDS engine/*.cpp)
list(FILTER ENGINE_CORE EXCLUDE REGEX ".*/engine/(net|tasks)\\.cpp$")
file(GLOB ENGINE_SDL CONFIGURE_DEPENDS engine/sdl/*.cpp)
list(FILTER ENGINE_SDL EXCLUDE REGEX ".*/DesktopHost\\.cpp$")
file(GLOB ENGINE_WEB CONFIGURE_DEPENDS engine/web/*.cpp)
file(GLOB_RECURSE GAME_SRC CONFIGURE_DEPENDS game/*.cpp)
file(GLOB APP_SRC CONFIGURE_DEPENDS app/*.cpp)
list(FILTER APP_SRC EXCLUDE REGEX ".*/main\\.cpp$")

add_library(web_game STATIC ${ENGINE_CORE} ${ENGINE_SDL} ${ENGINE_WEB} ${GAME_SRC} ${APP_SRC})
target_include_directories(web_game PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_definitions(web_game PUBLIC BLOCKPUZZLE_ASSETS="/assets")
set_source_files_properties(engine/web/WebTasks.cpp PROPERTIES COMPILE_DEFINITIONS
                            BLOCKPUZZLE_TASK_WORKERS=${WEB_TASK_WORKERS})
if(BLOCKPUZZLE_WERROR)
  target_compile_options(web_game PRIVATE -Werror)
endif()

set(WEB_LIBS ${WEB_DEPS}/lib/libSDL2_ttf.a ${WEB_DEPS}/lib/libfreetype.a ${WEB_DEPS}/lib/libSDL2_mixer.a
    ${WEB_DEPS}/lib/libSDL2.a ${WEB_DEPS}/lib/libsqlite3.a)
set(WEB_LINK
    -pthread -sPTHREAD_POOL_SIZE=${WEB_THREAD_POOL} -sPTHREAD_POOL_SIZE_STRICT=2 -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=134217728 -sMAXIMUM_MEMORY=1073741824
    -sTOTAL_STACK=1048576 -sDEFAULT_PTHREAD_STACK_SIZE=1048576 -sFORCE_FILESYSTEM=1 -lidbfs.js
    -sEXPORTED_RUNTIME_METHODS=FS,UTF8ToString,stringToNewUTF8,ccall,addRunDependency,removeRunDependency,HEAP8 -sEXPORTED_FUNCTIONS=_main,_malloc,_free
    -sENVIRONMENT=web,worker -sEXIT_RUNTIME=0 -sMINIFY_HTML=0 --js-library ${CMAKE_SOURCE_DIR}/web/library.js)

add_executable(blockpuzzle app/web/main.cpp)
target_link_libraries(blockpuzzle PRIVATE web_game ${WEB_LIBS})
target_link_options(blockpuzzle PRIVATE ${WEB_LINK}
    "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets@/assets"
    "SHELL:--preload-file ${WEB_FONTS}/DejaVuSans.ttf@/fonts/DejaVuSans.ttf"
    "SHELL:--preload-file ${WEB_FONTS}/DejaVuSans-Bold.ttf@/fonts/DejaVuSans-Bold.ttf"
    --shell-file ${CMAKE_SOURCE_DIR}/web/shell.html)
set_target_properties(blockpuzzle PROPERTIES SUFFIX ".html" OUTPUT_NAME "index")
set_property(TARGET blockpuzzle APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/web/shell.html
             ${CMAKE_SOURCE_DIR}/web/library.js)

# The floor the web build is measured against: plain SDL2 drawing N textured quads.
add_executable(floor bench/floor/web_floor.cpp)
target_link_libraries(floor PRIVATE ${WEB_DEPS}/lib/libSDL2.a)
target_link_options(floor PRIVATE -pthread -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=134217728
    -sEXPORTED_FUNCTIONS=_main -sEXPORTED_RUNTIME_METHODS=HEAP8 -sENVIRONMENT=web,worker -sMINIFY_HTML=0 --shell-file ${CMAKE_SOURCE_DIR}/web/floor.html)
set_target_properties(floor PROPERTIES SUFFIX ".html" OUTPUT_NAME "floor")
# net.hpp's desktop fields (curl's handle, its kick) have no use on fetch.
set_source_files_properties(engine/web/WebNet.cpp PROPERTIES COMPILE_OPTIONS "-Wno-unused-private-field")
