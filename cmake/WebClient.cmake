# The client for the web: the desktop client's sources (SDL2 and OpenGL ES 3.0 through
# emscripten's WebGL 2) with the web entry point, as strikecell.js, .wasm and .data beside
# the page (index.html). Included by client/CMakeLists.txt when SC_WEB is on.
get_property(all_libs GLOBAL PROPERTY SC_ALL_LIBS)
set(web ${CMAKE_CURRENT_SOURCE_DIR}/web)

add_library(sdl2_web STATIC IMPORTED)
set_target_properties(sdl2_web PROPERTIES IMPORTED_LOCATION ${SC_WEB_PREFIX}/lib/libSDL2.a
                                          INTERFACE_INCLUDE_DIRECTORIES ${SC_WEB_PREFIX}/include/SDL2)

file(GLOB client_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/gl/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/sdl/*.cpp)
# For size: the code that builds scenes, menus, the store and the page, and reads data
# files, runs at a load or a tap, not in every frame, so it is optimised for size (the
# frame's code keeps SC_WEB_OPT).
set(SC_WEB_COLD_OPT -Oz CACHE STRING "The web build's flag for code outside the frame")
set(cold_regex "/(content|frontend|ads|platform/prefs|platform/script)/[^/]*\\.cpp$|/platform/core/(DataReader|Config)\\.cpp$")
foreach(lib ${all_libs})
  get_target_property(lib_srcs ${lib} SOURCES)
  get_target_property(lib_dir ${lib} SOURCE_DIR)
  list(FILTER lib_srcs INCLUDE REGEX "${cold_regex}")
  if(lib_srcs)
    list(TRANSFORM lib_srcs PREPEND ${lib_dir}/ REGEX "^[^/]")
    set_source_files_properties(${lib_srcs} DIRECTORY ${lib_dir} PROPERTIES COMPILE_OPTIONS ${SC_WEB_COLD_OPT})
  endif()
endforeach()
set_source_files_properties(Client.cpp Startup.cpp PROPERTIES COMPILE_OPTIONS ${SC_WEB_COLD_OPT})

# The browser's net layer: the WebSocket transport where the game asks for ENet.
add_library(sc_web_net STATIC ${web}/WebNet.cpp ${web}/WebSocketTransport.cpp ${web}/WebSocketWire.cpp)
target_include_directories(sc_web_net PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(sc_web_net PUBLIC ${all_libs})
target_link_options(sc_web_net INTERFACE -lwebsocket.js)
sc_warnings(sc_web_net)

add_library(sc_client STATIC ${client_srcs} Client.cpp Startup.cpp ui/Pointer.cpp audio/Synth.cpp
                             ${web}/StoreRescue.cpp)
target_include_directories(sc_client PUBLIC ${CMAKE_SOURCE_DIR})
target_include_directories(sc_client SYSTEM PUBLIC ${SC_WEB_PREFIX}/include/stb)
target_link_libraries(sc_client PUBLIC ${all_libs} sc_web_net sdl2_web)
sc_warnings(sc_client)
# Third-party code: compiled here, not held to our warnings.
add_library(sc_stb_web STATIC ${web}/StbImpl.cpp)
target_include_directories(sc_stb_web SYSTEM PRIVATE ${SC_WEB_PREFIX}/include/stb)

# SDL's web audio needs these two from emscripten's library, which it does not pull in.
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/web-library-funcs.json "[\"$autoResumeAudioContext\",\"$dynCall\"]")

add_executable(strikecell ${web}/WebMain.cpp)
target_link_libraries(strikecell PRIVATE sc_client sc_stb_web ${all_libs} sc_web_net sc_client)
sc_warnings(strikecell)
set(font /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)
target_link_options(strikecell PRIVATE
  -sALLOW_MEMORY_GROWTH=1 -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -lidbfs.js -lwebsocket.js -lGL
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_CURRENT_BINARY_DIR}/web-library-funcs.json"
  "-sEXPORTED_FUNCTIONS=_main,_sc_web_query,_malloc,_free" "-sEXPORTED_RUNTIME_METHODS=ccall,UTF8ToString"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/data@/data"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/config@/config"
  "SHELL:--preload-file ${font}@/fonts/DejaVuSans.ttf")
set_target_properties(strikecell PROPERTIES SUFFIX ".js"
  LINK_DEPENDS "${web}/index.html;${font}")
add_custom_command(TARGET strikecell POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${web}/index.html $<TARGET_FILE_DIR:strikecell>/index.html)

# The host's frame on the heaviest map under node, against the native build
# (bench/web_frame.sh): the game without the client, reading data/ where it lies.
add_executable(web_frame EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/bench/web_frame.cpp)
target_link_libraries(web_frame PRIVATE ${all_libs} sc_web_net ${all_libs})
target_link_options(web_frame PRIVATE -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1)
set_target_properties(web_frame PROPERTIES SUFFIX ".js")

if(SC_WEB_TESTS)
  add_subdirectory(${CMAKE_SOURCE_DIR}/tests/web/suites ${CMAKE_BINARY_DIR}/suites)
endif()
