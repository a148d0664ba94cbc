# The page: index.js and index.wasm from the game's own sources, the resources the first screens
# need packed into index.data (the others in packs of their own, tools/web/parts.py), beside the
# page's HTML, manifest, icons and service worker.
# QUORVEL_WEB_RESOURCES is the resource folder made for the browser (tools/web/resources.sh);
# the page goes to QUORVEL_WEB_OUT, which holds nothing else a server should hand out.
set(WEB_OUT ${QUORVEL_WEB_OUT})
# Frames are drawn by the runtime and the SDL backend, which stay optimised for speed; the
# scenes and the store run a little at a tap, and are optimised for the download's size.
target_compile_options(quorvel_core PRIVATE -Os)
target_compile_options(quorvel_store PRIVATE -Os)
set(WEB_FIRST ${QUORVEL_WEB_RESOURCES}-first)
add_executable(quorvel app/main.cpp)
set_target_properties(quorvel PROPERTIES OUTPUT_NAME index SUFFIX .js
    LINK_DEPENDS "${WEB_FIRST}.stamp;${CMAKE_SOURCE_DIR}/platform/sdl/sdl_web.js"
    RUNTIME_OUTPUT_DIRECTORY ${WEB_OUT})
target_link_libraries(quorvel PRIVATE quorvel_core quorvel_sdl)
target_link_options(quorvel PRIVATE
    -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1 -sFORCE_FILESYSTEM=1 -lidbfs.js
    # Linked whole and instrumented; the code the menu does not run is split off after a
    # profiling run (tools/web/split.sh), into a part the page fetches behind the menu.
    -sSPLIT_MODULE -Wno-experimental
    --js-library ${CMAKE_SOURCE_DIR}/platform/sdl/sdl_web.js
    # SDL's audio needs these, which are not linked unless asked for (the names begin with a
    # dollar sign, hence a file).
    -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_SOURCE_DIR}/tools/web/library_funcs.json
    "SHELL:-s EXPORTED_RUNTIME_METHODS=['ccall','FS']"
    "SHELL:--preload-file ${WEB_FIRST}@/resources")

foreach(f index.html manifest.webmanifest print.js)
    configure_file(${CMAKE_SOURCE_DIR}/assets/web/${f} ${WEB_OUT}/${f} COPYONLY)
endforeach()
# The page with its own texts in every language, from the same catalogues as the game's, and
# the app's manifest in each of them.
file(GLOB PAGE_PO CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/po/*.po)
add_custom_command(OUTPUT ${WEB_OUT}/page.js
    COMMAND python3 ${CMAKE_SOURCE_DIR}/tools/web/page_texts.py ${CMAKE_SOURCE_DIR}/assets/web/page.js
        ${CMAKE_SOURCE_DIR}/po ${WEB_OUT}/page.js ${CMAKE_SOURCE_DIR}/assets/web/manifest.webmanifest
    DEPENDS ${CMAKE_SOURCE_DIR}/assets/web/page.js ${CMAKE_SOURCE_DIR}/tools/web/page_texts.py ${PAGE_PO}
        ${CMAKE_SOURCE_DIR}/assets/web/manifest.webmanifest
    VERBATIM)
add_custom_target(web_page ALL DEPENDS ${WEB_OUT}/page.js)
file(MAKE_DIRECTORY ${WEB_OUT}/icons)
foreach(size 192 512)
    add_custom_command(OUTPUT ${WEB_OUT}/icons/${size}.png
        COMMAND rsvg-convert -w ${size} -h ${size} -o ${WEB_OUT}/icons/${size}.png
            ${CMAKE_SOURCE_DIR}/assets/desktop/quorvel.svg
        DEPENDS ${CMAKE_SOURCE_DIR}/assets/desktop/quorvel.svg VERBATIM)
    list(APPEND WEB_ICONS ${WEB_OUT}/icons/${size}.png)
endforeach()
configure_file(${CMAKE_SOURCE_DIR}/assets/desktop/quorvel.svg ${WEB_OUT}/icons/quorvel.svg COPYONLY)
add_custom_target(web_icons ALL DEPENDS ${WEB_ICONS})

# The code split in two after each link: index.wasm with what the first menu runs (a profile of
# the instrumented build driven to the menu in Chromium), index.deferred.wasm with the rest.
add_custom_target(web_split ALL
    COMMAND bash ${CMAKE_SOURCE_DIR}/tools/web/split.sh ${WEB_OUT} ${CMAKE_BINARY_DIR}/split
    VERBATIM)
add_dependencies(web_split quorvel web_icons web_page)

# The service worker caches every file of this build under a name made from their contents
# (written each build: cheap, and only a changed file changes it); every file is kept beside
# its Brotli and gzip forms, for a server that sends those.
add_custom_target(web_worker ALL
    COMMAND python3 ${CMAKE_SOURCE_DIR}/tools/web/stamp_worker.py
        ${CMAKE_SOURCE_DIR}/assets/web/sw.js ${WEB_OUT} ${CMAKE_SOURCE_DIR}/assets/web/index.html
    VERBATIM)
add_dependencies(web_worker quorvel web_icons web_page web_split)

# The steady-frame benchmark, in a page of its own under bench/ (not part of the game's files).
add_executable(quorvel_frame tools/bench/frame_main.cpp tools/bench/floor.cpp)
set_target_properties(quorvel_frame PROPERTIES OUTPUT_NAME frame SUFFIX .js
    LINK_DEPENDS "${QUORVEL_WEB_RESOURCES}.stamp;${CMAKE_SOURCE_DIR}/platform/sdl/sdl_web.js"
    RUNTIME_OUTPUT_DIRECTORY ${WEB_OUT}/bench)
target_include_directories(quorvel_frame PRIVATE ${CMAKE_SOURCE_DIR}/tools/bench)
target_compile_definitions(quorvel_frame PRIVATE QV_RESOURCES="/resources")
target_link_libraries(quorvel_frame PRIVATE quorvel_core quorvel_sdl)
target_link_options(quorvel_frame PRIVATE
    -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1 -sFORCE_FILESYSTEM=1 -lidbfs.js
    --js-library ${CMAKE_SOURCE_DIR}/platform/sdl/sdl_web.js
    -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_SOURCE_DIR}/tools/web/library_funcs.json
    "SHELL:--preload-file ${QUORVEL_WEB_RESOURCES}@/resources")
configure_file(${CMAKE_SOURCE_DIR}/tools/bench/frame.html ${WEB_OUT}/bench/frame.html COPYONLY)
# The first visit's floor (tools/bench/first_visit.sh): the same files fetched, nothing run.
configure_file(${CMAKE_SOURCE_DIR}/tools/bench/fetch_floor.html ${WEB_OUT}/bench/fetch_floor.html COPYONLY)
# The weak tablet's stroke floor (tools/bench/web_stroke.sh): the game's rectangles, nothing run.
configure_file(${CMAKE_SOURCE_DIR}/tools/bench/stroke_floor.html ${WEB_OUT}/bench/stroke_floor.html COPYONLY)
