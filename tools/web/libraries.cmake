# The browser build's libraries: static WebAssembly builds under QUORVEL_WEB_DEPS (made by
# tools/web/deps.sh), under the same target names the desktop build finds.
set(WEB_PREFIX ${QUORVEL_WEB_DEPS}/prefix)
if(NOT EXISTS ${WEB_PREFIX}/lib/libSDL2.a)
    message(FATAL_ERROR "No WebAssembly libraries under ${WEB_PREFIX}: run tools/web/deps.sh")
endif()
foreach(lib freetype SDL2 SDL2_image SDL2_mixer SDL2_ttf)
    add_library(${lib}::${lib} STATIC IMPORTED)
    set_target_properties(${lib}::${lib} PROPERTIES
        IMPORTED_LOCATION ${WEB_PREFIX}/lib/lib${lib}.a
        INTERFACE_INCLUDE_DIRECTORIES "${WEB_PREFIX}/include;${WEB_PREFIX}/include/SDL2")
endforeach()
foreach(lib SDL2_image SDL2_mixer SDL2_ttf)
    set_target_properties(${lib}::${lib} PROPERTIES INTERFACE_LINK_LIBRARIES SDL2::SDL2)
endforeach()
set_property(TARGET SDL2_ttf::SDL2_ttf APPEND PROPERTY INTERFACE_LINK_LIBRARIES freetype::freetype)

# SQLite from its amalgamation, single-threaded as a page is, optimised for size (a save is
# small: download time counts for more than its queries' speed), without the interfaces the
# game never calls. None of these changes what a save file holds.
enable_language(C)
add_library(sqlite3_web STATIC ${WEB_PREFIX}/sqlite/sqlite3.c)
target_include_directories(sqlite3_web SYSTEM PUBLIC ${WEB_PREFIX}/sqlite)
target_compile_definitions(sqlite3_web PRIVATE SQLITE_THREADSAFE=0 SQLITE_OMIT_LOAD_EXTENSION
    SQLITE_DEFAULT_MEMSTATUS=0 SQLITE_DQS=0 SQLITE_OMIT_DEPRECATED SQLITE_OMIT_SHARED_CACHE
    SQLITE_OMIT_PROGRESS_CALLBACK SQLITE_OMIT_UTF16 SQLITE_OMIT_COMPLETE SQLITE_OMIT_DECLTYPE
    SQLITE_OMIT_TCL_VARIABLE SQLITE_OMIT_GET_TABLE SQLITE_OMIT_JSON)
target_compile_options(sqlite3_web PRIVATE -w -Os)
add_library(SQLite::SQLite3 ALIAS sqlite3_web)
