# Read by cpack for each package it makes. A release signed with
# release.sh --sign (QUORVANE_SIGN_CERT set) has makensis sign the uninstaller
# it writes into the installer, and then the installer.
set(CPACK_NSIS_SIGN_COMMANDS "")
if(CPACK_GENERATOR STREQUAL "NSIS" AND DEFINED ENV{QUORVANE_SIGN_CERT})
    set(sign "bash \"${CPACK_QUORVANE_SIGN_SCRIPT}\" \"%1\"")
    set(CPACK_NSIS_SIGN_COMMANDS "!uninstfinalize '${sign}' = 0\n!finalize '${sign}' = 0")
endif()
