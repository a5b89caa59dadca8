# Linux: installed into a prefix, or staged for the Debian package that
# debian/ builds (its copyright and changelog are debian/'s own).
install(TARGETS quorvane-editor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET quorvane-state)
    install(TARGETS quorvane-state RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    # Where bash-completion looks for a command's completion when it is first used.
    install(FILES quorvane-state.bash
            DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
            RENAME quorvane-state)
endif()
install(FILES quorvane-editor.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES quorvane-editor.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
install(FILES org.example.quorvane_editor.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# The program's icon, and the save states' own for file managers.
set(mime_icon application-x-quorvane-save-state)
set(hicolor ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
foreach(size 16 24 32 48 64 128 256)
    install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/quorvane-${size}.png
            DESTINATION ${hicolor}/${size}x${size}/apps RENAME quorvane-editor.png)
endforeach()
foreach(size 16 32 48 128)
    install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/save-state-${size}.png
            DESTINATION ${hicolor}/${size}x${size}/mimetypes RENAME ${mime_icon}.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/resources/quorvane.svg
        DESTINATION ${hicolor}/scalable/apps RENAME quorvane-editor.svg)
install(FILES ${PROJECT_SOURCE_DIR}/resources/save-state.svg
        DESTINATION ${hicolor}/scalable/mimetypes RENAME ${mime_icon}.svg)

# Manual pages from each program's --help and a page of our own text, when
# help2man is there to make them (packages and the test command have it).
find_program(HELP2MAN help2man)
if(HELP2MAN)
    set(pages)
    foreach(program quorvane-editor quorvane-state)
        if(NOT TARGET ${program})
            continue()
        endif()
        add_custom_command(OUTPUT ${program}.1.gz
            COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
                    ${HELP2MAN} --no-info
                    --include=${CMAKE_CURRENT_SOURCE_DIR}/${program}.h2m
                    --output=${program}.1 $<TARGET_FILE:${program}>
            COMMAND gzip -9nf ${program}.1
            DEPENDS ${program} ${program}.h2m)
        list(APPEND pages ${CMAKE_CURRENT_BINARY_DIR}/${program}.1.gz)
    endforeach()
    add_custom_target(man-pages ALL DEPENDS ${pages})
    install(FILES ${pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
    message(STATUS "help2man not found: no manual pages")
endif()

# Installed straight into a prefix (not staged into DESTDIR for a package),
# the MIME and desktop databases are brought up to date as a package's
# triggers would.
install(CODE [[
    if("$ENV{DESTDIR}" STREQUAL "")
        find_program(UPDATE_MIME update-mime-database)
        find_program(UPDATE_DESKTOP update-desktop-database)
        if(UPDATE_MIME)
            execute_process(COMMAND ${UPDATE_MIME} "${CMAKE_INSTALL_PREFIX}/share/mime")
        endif()
        if(UPDATE_DESKTOP)
            execute_process(COMMAND ${UPDATE_DESKTOP} "${CMAKE_INSTALL_PREFIX}/share/applications")
        endif()
    endif()
]])
