# SQLite 3.50 or later. A system copy that new is used when present; otherwise the checked official
# source tarball unpacked by scripts/fetch_sqlite.sh into .deps/ is compiled once as its own C target.
set(APP_SQLITE_MIN_VERSION 3.50.0)
find_package(SQLite3 QUIET)
if(SQLite3_FOUND AND SQLite3_VERSION VERSION_GREATER_EQUAL APP_SQLITE_MIN_VERSION)
    add_library(app_sqlite INTERFACE)
    target_link_libraries(app_sqlite INTERFACE SQLite::SQLite3)
    message(STATUS "Using system SQLite ${SQLite3_VERSION}")
    return()
endif()

set(APP_SQLITE_DIR "${PROJECT_SOURCE_DIR}/.deps/sqlite-autoconf-3520000")
if(NOT EXISTS "${APP_SQLITE_DIR}/sqlite3.c")
    message(FATAL_ERROR "SQLite sources are missing: run scripts/fetch_sqlite.sh (scripts/test.sh does it for you)")
endif()
add_library(app_sqlite STATIC "${APP_SQLITE_DIR}/sqlite3.c")
set_target_properties(app_sqlite PROPERTIES C_STANDARD 11 POSITION_INDEPENDENT_CODE ON)
target_include_directories(app_sqlite SYSTEM PUBLIC "${APP_SQLITE_DIR}")
target_compile_definitions(app_sqlite PRIVATE
    SQLITE_THREADSAFE=1 SQLITE_DQS=0 SQLITE_DEFAULT_FOREIGN_KEYS=0 SQLITE_OMIT_DEPRECATED
    SQLITE_ENABLE_JSON1 SQLITE_DEFAULT_WAL_SYNCHRONOUS=2)
# SQLite is compiled optimised in every preset: a Debug build of it is slow to run and gains us nothing.
target_compile_options(app_sqlite PRIVATE -O2 -w)
target_link_libraries(app_sqlite PUBLIC Threads::Threads ${CMAKE_DL_LIBS} m)
message(STATUS "Using SQLite from ${APP_SQLITE_DIR}")
