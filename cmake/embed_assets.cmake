# app_embed_assets(<target> SYMBOL <name> DIR <folder>)
# Builds a static library holding every file of <folder>, Brotli-compressed, as the table
# `const app::context::EmbeddedAssetTable <name>`. The folder is walked at configure time (and again
# whenever its file list changes, through CONFIGURE_DEPENDS); a changed file re-runs the embedding.
function(app_embed_assets target)
    cmake_parse_arguments(ARG "" "SYMBOL;DIR" "" ${ARGN})
    file(GLOB_RECURSE files CONFIGURE_DEPENDS RELATIVE "${ARG_DIR}" "${ARG_DIR}/*")
    list(SORT files)
    set(out_dir "${CMAKE_CURRENT_BINARY_DIR}/${target}")
    file(MAKE_DIRECTORY "${out_dir}")
    set(absolute "")
    foreach(file IN LISTS files)
        list(APPEND absolute "${ARG_DIR}/${file}")
    endforeach()
    add_custom_command(
        OUTPUT "${out_dir}/${ARG_SYMBOL}.cpp"
        COMMAND embed-assets "${out_dir}" "${ARG_SYMBOL}" "${ARG_DIR}" ${files}
        DEPENDS embed-assets ${absolute}
        COMMENT "Embedding the pages of ${ARG_DIR}"
        VERBATIM)
    add_library(${target} STATIC "${out_dir}/${ARG_SYMBOL}.cpp")
    target_link_libraries(${target} PUBLIC app::context_headers)
endfunction()
