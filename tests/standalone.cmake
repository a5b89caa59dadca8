cmake_policy(SET CMP0057 NEW)  # if(IN_LIST)
# A Windows program stands alone and starts on Windows 7 SP1 to 11: it imports
# only DLLs every one of them has, and none of their functions newer than
# Windows 7 (those are looked up when the program runs); it runs in the wanted
# subsystem and carries its version and a manifest naming the four Windows
# versions, long paths and the user's own rights. A window program asks for
# the common controls 6 and is per-monitor DPI aware; a console program sets
# no DPI awareness. Run with -DPROGRAM=<exe> -DOBJDUMP=<objdump>
# -DSUBSYSTEM=<GUI|CUI>.
execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM} OUTPUT_VARIABLE headers RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "cannot read ${PROGRAM}")
endif()
string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${headers}")
set(windows7 advapi32 comctl32 comdlg32 gdi32 kernel32 msvcrt ole32 oleacc oleaut32 shell32
             user32 shlwapi)
foreach(import IN LISTS imports)
    string(TOLOWER "${import}" dll)
    string(REGEX REPLACE "^dll name: ([a-z0-9_-]+)\\.dll$" "\\1" dll "${dll}")
    if(NOT "${dll}" IN_LIST windows7)
        message(FATAL_ERROR "${PROGRAM} imports ${import}, which not every Windows from 7 on has")
    endif()
endforeach()
# Functions that came after Windows 7, for the calls this code base makes or
# its runtime might.
foreach(newer GetDpiForWindow GetDpiForSystem AdjustWindowRectExForDpi GetSystemMetricsForDpi
              SetThreadDpiAwarenessContext EnableNonClientDpiScaling GetDpiForMonitor
              GetSystemTimePreciseAsFileTime CreateFile2 CopyFile2 GetOverlappedResultEx
              WaitOnAddress WakeByAddressSingle GetCurrentThreadStackLimits
              SetDefaultDllDirectories PathCchCombine)
    if(headers MATCHES "[ \t]${newer}\n")
        message(FATAL_ERROR "${PROGRAM} imports ${newer}, which Windows 7 lacks")
    endif()
endforeach()
if(NOT headers MATCHES "Subsystem[ \t]+0000000[23][ \t]+\\(Windows ${SUBSYSTEM}\\)")
    message(FATAL_ERROR "${PROGRAM} is not a Windows ${SUBSYSTEM} program")
endif()
file(STRINGS ${PROGRAM} version ENCODING UTF-16LE REGEX "^(FileVersion|ProductName|1\\.0\\.0)$")
list(REMOVE_DUPLICATES version)
list(LENGTH version found)
if(NOT found EQUAL 3)
    message(FATAL_ERROR "${PROGRAM} carries no version resource (found: ${version})")
endif()
file(STRINGS ${PROGRAM} manifest
     REGEX "supportedOS|longPathAware|requestedExecutionLevel|dpiAware|Common-Controls")
set(expected
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}" "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}"
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}" "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"
    ">true</longPathAware>" "<requestedExecutionLevel level=\"asInvoker\"")
if(SUBSYSTEM STREQUAL "GUI")
    list(APPEND expected ">true/pm</dpiAware>" ">PerMonitorV2, PerMonitor</dpiAwareness>"
         "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"")
elseif(manifest MATCHES "dpiAware")
    message(FATAL_ERROR "${PROGRAM}: a console program sets a DPI awareness")
endif()
foreach(part IN LISTS expected)
    string(FIND "${manifest}" "${part}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "${PROGRAM}: the manifest lacks ${part} (found: ${manifest})")
    endif()
endforeach()
message(STATUS "${PROGRAM}: ${imports}")
