# The web build's dependencies (-DSC_WEB=ON under emcmake): the libraries scripts/setup-web
# built for WebAssembly from Debian's source packages, as the same targets and variables
# that the desktop build finds on the system. Only the game and the client are built.
if(NOT EMSCRIPTEN)
  message(FATAL_ERROR "SC_WEB builds with emscripten: emcmake cmake -S . -B build-web -DSC_WEB=ON "
                      "-DSC_WEB_PREFIX=\"$(scripts/setup-web | tail -n1)\"")
endif()
set(SC_WEB_PREFIX "$ENV{HOME}/.cache/strikecell-web/prefix" CACHE PATH "What scripts/setup-web built")
foreach(stamp bullet sqlite3 sdl2 recast)
  if(NOT EXISTS ${SC_WEB_PREFIX}/.${stamp})
    message(FATAL_ERROR "${SC_WEB_PREFIX} holds no ${stamp} for the web: run scripts/setup-web")
  endif()
endforeach()

set(SC_BUILD_TESTS OFF)
# The platform and game suites built for WebAssembly, run by ctest under node
# (tests/web/suites; GoogleTest from scripts/setup-web).
option(SC_WEB_TESTS "Build the platform and game test suites for the web, to run under node" OFF)
if(SC_WEB_TESTS)
  enable_testing()
  find_package(GTest REQUIRED CONFIG PATHS ${SC_WEB_PREFIX}/lib/cmake/GTest NO_DEFAULT_PATH
               NO_CMAKE_FIND_ROOT_PATH)
endif()
set(SC_BUILD_BENCH OFF)
set(SC_SANITIZE OFF)
# No exceptions, no threads, no ASYNCIFY: the frame loop returns to the browser. -O2 with
# link-time optimisation: smaller than -O3 and faster (it inlines across files); -Os is a
# third smaller still but makes the frame four times slower (bench/web_frame.sh).
set(SC_WEB_OPT -O2 CACHE STRING "The web build's optimisation flag")
option(SC_WEB_LTO "Link-time optimisation for the web build" ON)
set(web_lto "")
if(SC_WEB_LTO)
  set(web_lto -flto)
endif()
add_compile_options(${SC_WEB_OPT} -fno-exceptions ${web_lto})
add_link_options(${SC_WEB_OPT} -fno-exceptions ${web_lto})

add_library(Threads::Threads INTERFACE IMPORTED)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${SC_WEB_PREFIX}/include)
add_library(SQLite::SQLite3 STATIC IMPORTED)
set_target_properties(SQLite::SQLite3 PROPERTIES IMPORTED_LOCATION ${SC_WEB_PREFIX}/lib/libsqlite3.a
                                                 INTERFACE_INCLUDE_DIRECTORIES ${SC_WEB_PREFIX}/include)
set(BULLET_INCLUDE_DIRS ${SC_WEB_PREFIX}/include/bullet)
set(BULLET_LIBRARIES ${SC_WEB_PREFIX}/lib/libBulletDynamics.a ${SC_WEB_PREFIX}/lib/libBulletCollision.a
                     ${SC_WEB_PREFIX}/lib/libLinearMath.a)
add_library(sc_recast INTERFACE)
target_include_directories(sc_recast SYSTEM INTERFACE ${SC_WEB_PREFIX}/include/recastnavigation)
target_link_libraries(sc_recast INTERFACE ${SC_WEB_PREFIX}/lib/libDetour.a ${SC_WEB_PREFIX}/lib/libRecast.a)
# ENet has no web build: the browser's transport comes in the client (client/web/WebNet.cpp).
add_library(PkgConfig::ENET INTERFACE IMPORTED)

# The room service's ENet sources stay out of the web build's net layer.
function(sc_web_trim_net)
  get_target_property(srcs sc_net SOURCES)
  list(FILTER srcs EXCLUDE REGEX "/Enet[A-Za-z]*\\.cpp$")
  set_target_properties(sc_net PROPERTIES SOURCES "${srcs}")
endfunction()
