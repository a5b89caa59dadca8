# Makes the Windows Installer package from quorvane-editor.wxs (cmake -P, from
# the msi target): the files staged under their installed names, then wixl.
# The same source gives the same bytes: the product code follows the version
# and the package code the package's contents, both as name-based UUIDs;
# the files, the package's times and wixl's run take SOURCE_DATE_EPOCH
# (faketime), and wixl runs without address randomisation (setarch -R),
# which else reorders its table of strings. A release signed with
# release.sh --sign has the programs signed before they go in, and the
# package after.
foreach(name OUTPUT VERSION SOURCE WORK EDITOR STATE LICENSE ICON SIGN)
    if(NOT DEFINED ${name})
        message(FATAL_ERROR "msi.cmake needs -D${name}=")
    endif()
endforeach()
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    message(FATAL_ERROR "SOURCE_DATE_EPOCH is not set (scripts/build-windows.sh sets it)")
endif()
set(epoch $ENV{SOURCE_DATE_EPOCH})

function(run)
    execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${WORK} COMMAND_ERROR_IS_FATAL ANY)
endfunction()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY_FILE ${EDITOR} ${WORK}/quorvane-editor.exe)
file(COPY_FILE ${STATE} ${WORK}/quorvane-state.exe)
file(COPY_FILE ${LICENSE} ${WORK}/LICENSE.txt)
file(COPY_FILE ${ICON} ${WORK}/quorvane.ico)
file(COPY_FILE ${SOURCE} ${WORK}/quorvane-editor.wxs)
if(DEFINED ENV{QUORVANE_SIGN_CERT})
    foreach(program quorvane-editor.exe quorvane-state.exe)
        run(bash ${SIGN} ${WORK}/${program})
    endforeach()
endif()
run(touch -d @${epoch} quorvane-editor.exe quorvane-state.exe LICENSE.txt quorvane.ico)

# The upgrade code, which never changes, is the namespace of both codes.
file(STRINGS ${SOURCE} upgrade REGEX "UpgradeCode=\"[-0-9A-F]+\"")
string(REGEX REPLACE ".*UpgradeCode=\"([-0-9A-F]+)\".*" "\\1" upgrade "${upgrade}")
string(UUID product NAMESPACE ${upgrade} NAME "product ${VERSION}" TYPE SHA1 UPPER)
set(contents "${VERSION} ${epoch}")
foreach(file quorvane-editor.wxs quorvane-editor.exe quorvane-state.exe LICENSE.txt quorvane.ico)
    file(SHA256 ${WORK}/${file} hash)
    string(APPEND contents " ${hash}")
endforeach()
string(UUID package NAMESPACE ${upgrade} NAME "package ${contents}" TYPE SHA1 UPPER)

execute_process(COMMAND date -u -d @${epoch} "+%Y-%m-%d %H:%M:%S" OUTPUT_VARIABLE stamp
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(at setarch -R faketime -f "${stamp}")
run(${CMAKE_COMMAND} -E env TZ=UTC ${at} wixl --arch x64 -o package.msi
    -D Version=${VERSION} -D ProductCode=${product}
    -D Editor=quorvane-editor.exe -D State=quorvane-state.exe -D License=LICENSE.txt
    -D Icon=quorvane.ico quorvane-editor.wxs)
# Two mends to what wixl made. It writes HKMU as root 4, which no Windows
# knows; Windows Installer's own number for it (the user's registry for one
# user, the machine's for all) is -1. And it makes a package code of its
# own; this one follows the contents. (Called directly: the template's ";"
# would split a list.)
execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC ${at} msibuild package.msi
    -q "UPDATE `Registry` SET `Root` = -1 WHERE `Root` = 4"
    -s "Quorvane Save State Editor ${VERSION}" "Quorvane Save State Editor developers"
    "x64;1033" "{${package}}"
    WORKING_DIRECTORY ${WORK} COMMAND_ERROR_IS_FATAL ANY)
if(DEFINED ENV{QUORVANE_SIGN_CERT})
    run(bash ${SIGN} ${WORK}/package.msi)
endif()
file(COPY_FILE ${WORK}/package.msi ${OUTPUT})
