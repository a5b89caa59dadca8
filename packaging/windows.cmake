# Windows: a portable zip (unzip and run) and an NSIS installer.
set(CPACK_PACKAGE_NAME quorvane-editor)
set(CPACK_PACKAGE_VENDOR "Quorvane Save State Editor developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor for the level, lives, shots and position in Quorvane save states")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
install(TARGETS quorvane-editor quorvane-state RUNTIME DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)

set(CPACK_GENERATOR "ZIP;NSIS")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Quorvane Save State Editor")
set(CPACK_PACKAGE_EXECUTABLES quorvane-editor "Quorvane Save State Editor")
# The programs lie in the installation folder itself, not in a bin folder.
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
# The last page offers to start the editor; a silent install shows no pages.
set(CPACK_NSIS_MUI_FINISHPAGE_RUN quorvane-editor.exe)
set(CPACK_NSIS_DISPLAY_NAME "Quorvane Save State Editor")
set(CPACK_NSIS_PACKAGE_NAME "Quorvane Save State Editor")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/resources/quorvane.ico)
set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/resources/quorvane.ico)
set(CPACK_NSIS_INSTALLED_ICON_NAME quorvane-editor.exe)
# Where Apps & features links to: the address the About window shows.
set(CPACK_NSIS_URL_INFO_ABOUT "https://quorvane.example.org")
# One key for every version, so that a new version finds and replaces the old.
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY quorvane-editor)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
# A 64-bit installer for 64-bit programs: it writes to the 64-bit registry and
# Program Files, and runs where only 64-bit Windows programs can. Its pages
# carry the product's name where NSIS would name itself (CPack's own branding
# option trims the text, which makensis on Linux refuses). It keeps no file
# times, so that the same programs give the same installer; the installed
# files take the time of their installation.
set(CPACK_NSIS_DEFINES "Target amd64-unicode
BrandingText 'Quorvane Save State Editor ${PROJECT_VERSION}'
SetDateSave off")

# "Open with" for save states: one program ID, listed for .st0 to .st9. The
# extensions themselves stay with whoever owns them; the uninstaller takes
# back only what was added here.
set(progid "Software\\\\Classes\\\\QuorvaneEditor.SaveState")
set(add
    "WriteRegStr HKLM '${progid}' '' 'Quorvane save state'"
    "WriteRegStr HKLM '${progid}\\\\DefaultIcon' '' '$INSTDIR\\\\quorvane-editor.exe,0'"
    "WriteRegStr HKLM '${progid}\\\\shell\\\\open\\\\command' '' '\\\"$INSTDIR\\\\quorvane-editor.exe\\\" \\\"%1\\\"'")
# What Apps & features shows beyond CPack's own entries: the size, the
# folder, a quiet uninstall, and its two flags as the numbers Windows reads.
set(uninstall "Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\${CPACK_PACKAGE_INSTALL_REGISTRY_KEY}")
list(APPEND add
    "SectionGetSize 0 $0"
    "WriteRegDWORD SHCTX '${uninstall}' 'EstimatedSize' $0"
    "WriteRegStr SHCTX '${uninstall}' 'InstallLocation' '$INSTDIR'"
    "WriteRegStr SHCTX '${uninstall}' 'QuietUninstallString' '\\\"$INSTDIR\\\\Uninstall.exe\\\" /S'"
    "WriteRegDWORD SHCTX '${uninstall}' 'NoModify' 1"
    "WriteRegDWORD SHCTX '${uninstall}' 'NoRepair' 1")
set(vendor "Software\\\\${CPACK_PACKAGE_VENDOR}")
set(remove "DeleteRegKey HKLM '${progid}'"
           # The installer's own record, and the vendor key it leaves empty.
           "DeleteRegKey SHCTX '${vendor}\\\\${CPACK_PACKAGE_INSTALL_REGISTRY_KEY}'"
           "DeleteRegKey /ifempty SHCTX '${vendor}'")
foreach(digit RANGE 9)
    set(key "Software\\\\Classes\\\\.st${digit}\\\\OpenWithProgids")
    list(APPEND add "WriteRegStr HKLM '${key}' 'QuorvaneEditor.SaveState' ''")
    list(APPEND remove "DeleteRegValue HKLM '${key}' 'QuorvaneEditor.SaveState'"
                       "DeleteRegKey /ifempty HKLM '${key}'"
                       "DeleteRegKey /ifempty HKLM 'Software\\\\Classes\\\\.st${digit}'")
endforeach()
# Tells Explorer that the associations changed.
set(refresh "System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'")
list(JOIN add "\n" add)
list(JOIN remove "\n" remove)
set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS "${add}\n${refresh}")
set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS "${remove}\n${refresh}")
include(CPack)
