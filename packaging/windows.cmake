# Windows: a portable zip (unzip and run), made by CPack, and a Windows
# Installer package (quorvane-editor.wxs here), made by `cmake --build . --target msi`
# with Debian's wixl: the system installs, upgrades, repairs and removes it.
set(CPACK_PACKAGE_NAME quorvane-editor)
set(CPACK_PACKAGE_VENDOR "Quorvane Save State Editor developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor for the level, lives, shots and position in Quorvane save states")
set(CPACK_STRIP_FILES ON)
install(TARGETS quorvane-editor quorvane-state RUNTIME DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
# A release signed with release.sh --sign: the programs as they are packaged.
install(CODE "
    if(DEFINED ENV{QUORVANE_SIGN_CERT})
        foreach(program quorvane-editor.exe quorvane-state.exe)
            execute_process(
                COMMAND bash \"${PROJECT_SOURCE_DIR}/scripts/sign-file.sh\"
                        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${program}\"
                COMMAND_ERROR_IS_FATAL ANY)
        endforeach()
    endif()")
set(CPACK_GENERATOR "ZIP")
include(CPack)

# The package carries the release's time (SOURCE_DATE_EPOCH, which
# build-windows.sh sets), so that the same source gives the same bytes.
set(msi ${CMAKE_BINARY_DIR}/quorvane-editor-${PROJECT_VERSION}-win64.msi)
add_custom_command(OUTPUT ${msi}
    COMMAND ${CMAKE_COMMAND}
            -DOUTPUT=${msi} -DVERSION=${PROJECT_VERSION}
            -DSOURCE=${CMAKE_CURRENT_SOURCE_DIR}/quorvane-editor.wxs
            -DWORK=${CMAKE_CURRENT_BINARY_DIR}/msi
            -DEDITOR=$<TARGET_FILE:quorvane-editor> -DSTATE=$<TARGET_FILE:quorvane-state>
            -DLICENSE=${PROJECT_SOURCE_DIR}/LICENSE -DICON=${PROJECT_SOURCE_DIR}/resources/quorvane.ico
            -DSIGN=${PROJECT_SOURCE_DIR}/scripts/sign-file.sh
            -P ${CMAKE_CURRENT_SOURCE_DIR}/msi.cmake
    DEPENDS quorvane-editor quorvane-state quorvane-editor.wxs msi.cmake
            ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/resources/quorvane.ico
    VERBATIM)
add_custom_target(msi DEPENDS ${msi})
