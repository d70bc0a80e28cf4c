# The fuzz targets' saved inputs as ordinary tests of every build: each target's entry function,
# compiled with the build's own compiler and linked with a small driver instead of libFuzzer, replays
# the inputs in fuzz/inputs/<name>/ (and any others named). A fault the target checks for ends the
# replay with an abort, a sanitizer report in the asan preset likewise.

# app_add_fuzz_replay(<name> LABEL <label> LIBS <libs...> [INPUTS <more files or folders...>])
function(app_add_fuzz_replay name)
    cmake_parse_arguments(ARG "" "LABEL" "LIBS;INPUTS" ${ARGN})
    set(inputs ${ARG_INPUTS})
    if(EXISTS ${PROJECT_SOURCE_DIR}/fuzz/inputs/${name})
        list(APPEND inputs ${PROJECT_SOURCE_DIR}/fuzz/inputs/${name})
    endif()
    add_executable(${name}_fuzz_replay ${PROJECT_SOURCE_DIR}/fuzz/${name}_fuzz.cpp
        ${PROJECT_SOURCE_DIR}/fuzz/replay_main.cpp)
    target_link_libraries(${name}_fuzz_replay PRIVATE ${ARG_LIBS} app_warnings)
    add_test(NAME fuzz_replay.${name} COMMAND ${name}_fuzz_replay ${inputs})
    set_tests_properties(fuzz_replay.${name} PROPERTIES LABELS ${ARG_LABEL})
    # Built by the sanitizer presets' suite targets with the other suites of its label.
    set_property(GLOBAL APPEND PROPERTY APP_TEST_SUITES_${ARG_LABEL} ${name}_fuzz_replay)
endfunction()

app_add_fuzz_replay(json_reader LABEL unit LIBS app::base)
app_add_fuzz_replay(command_args LABEL integration LIBS app::lib app::platform_fake)
# The backup fuzzer starts from the documents the import tests read.
file(GLOB APP_BACKUP_FUZZ_SEEDS ${PROJECT_SOURCE_DIR}/tests/fixtures/backup/import_v*.json)
app_add_fuzz_replay(backup_import LABEL integration LIBS app::native_backup app::lib
    INPUTS ${APP_BACKUP_FUZZ_SEEDS} ${PROJECT_SOURCE_DIR}/tests/fixtures/backup/export_v8.json)
