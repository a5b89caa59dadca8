# Windows: a portable zip (unzip and run) and an installer, made by NSIS from
# our own template (NSIS.template.in here): for the current user by default,
# for all users as the other choice, and an upgrade that replaces the copy
# already installed where it is.
set(CPACK_PACKAGE_NAME quorvane-editor)
set(CPACK_PACKAGE_VENDOR "Quorvane Save State Editor developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor for the level, lives, shots and position in Quorvane save states")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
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

set(CPACK_GENERATOR "ZIP;NSIS")
list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR})  # NSIS.template.in
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Quorvane Save State Editor")
set(CPACK_NSIS_DISPLAY_NAME "Quorvane Save State Editor")
set(CPACK_NSIS_PACKAGE_NAME "Quorvane Save State Editor")
set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/resources/quorvane.ico)
set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/resources/quorvane.ico)
# The pages' pictures, drawn for 144 dpi: sharp at 150 %, shrunk below.
set(CPACK_NSIS_QUORVANE_SIDE_BITMAP ${PROJECT_SOURCE_DIR}/resources/installer-side.bmp)
set(CPACK_NSIS_QUORVANE_HEADER_BITMAP ${PROJECT_SOURCE_DIR}/resources/installer-header.bmp)
# Where Apps & features links to: the address the About window shows.
set(CPACK_NSIS_URL_INFO_ABOUT "https://quorvane.example.org")
# One key for every version, so that a new version finds and replaces the old.
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY quorvane-editor)
# A 64-bit installer for 64-bit programs. It keeps no file times, so that the
# same programs give the same installer; the installed files take the time of
# their installation.
set(CPACK_NSIS_DEFINES "Target amd64-unicode
SetDateSave off")
# Read by cpack itself: signs the uninstaller and the installer when the
# release is signed.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack-sign.cmake)
set(CPACK_QUORVANE_SIGN_SCRIPT ${PROJECT_SOURCE_DIR}/scripts/sign-file.sh)
include(CPack)
