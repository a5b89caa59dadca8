# What each part being built needs beyond a compiler, CMake, Ninja (and Qt on Linux),
# looked for before anything uses it: what is missing is said in one line,
# by Debian package and by the switch that builds without that part, rather
# than as an error deep inside another package's CMake files.
set(_missing)

# _quorvane_need(PART SWITCH PACKAGE...): PART cannot be built without them.
function(_quorvane_need part switch)
    if(ARGN)
        list(JOIN ARGN " " packages)
        list(APPEND _missing "${part} need ${packages} (or -D${switch}=OFF)")
        set(_missing "${_missing}" PARENT_SCOPE)
    endif()
endfunction()

if(QUORVANE_CLI)
    set(packages)
    find_package(CLI11 QUIET)
    find_package(nlohmann_json 3 QUIET)
    if(NOT CLI11_FOUND)
        list(APPEND packages libcli11-dev)
    endif()
    if(NOT nlohmann_json_FOUND)
        list(APPEND packages nlohmann-json3-dev)
    endif()
    _quorvane_need("quorvane-state and the tests" QUORVANE_CLI ${packages})
endif()

if(BUILD_TESTING)
    set(packages)
    if(NOT WIN32)
        find_package(Qt6 QUIET COMPONENTS Test)
        if(NOT Qt6Test_FOUND)
            list(APPEND packages qt6-base-dev)
        endif()
        # The widget tests deliver drops through Qt's window-system interface,
        # whose headers are private to Qt; on Linux they bring xkbcommon's.
        get_target_property(dirs Qt6::GuiPrivate INTERFACE_INCLUDE_DIRECTORIES)
        foreach(dir IN LISTS dirs)
            if(NOT EXISTS "${dir}")
                list(APPEND packages qt6-base-private-dev)
                break()
            endif()
        endforeach()
        get_target_property(links Qt6::GuiPrivate INTERFACE_LINK_LIBRARIES)
        if("XKB::XKB" IN_LIST links AND NOT TARGET XKB::XKB)
            list(APPEND packages libxkbcommon-dev)
        endif()
    endif()
    # The core's tests: doctest, header-only.
    find_path(DOCTEST_INCLUDE_DIR doctest/doctest.h)
    if(NOT DOCTEST_INCLUDE_DIR)
        list(APPEND packages doctest-dev)
    endif()
    list(REMOVE_DUPLICATES packages)
    _quorvane_need("the tests" BUILD_TESTING ${packages})
endif()

# On Windows the one benchmark is a bare window's start-up: no library.
if(QUORVANE_BENCHMARKS AND NOT WIN32)
    find_package(benchmark QUIET)
    if(NOT benchmark_FOUND)
        _quorvane_need("the benchmarks" QUORVANE_BENCHMARKS libbenchmark-dev)
    endif()
endif()

if(_missing)
    list(JOIN _missing "; " text)
    # Indented, so that CMake prints it as one line rather than wrapping it.
    message(FATAL_ERROR " Missing Debian packages: ${text}.")
endif()
