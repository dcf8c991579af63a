# The asset table generator and the rule that turns a folder of built pages into a C++
# source holding its Brotli streams.
add_executable(orlu_asset_gen ${CMAKE_SOURCE_DIR}/tools/asset_table_gen/asset_table_gen.cpp)
target_include_directories(orlu_asset_gen PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(orlu_asset_gen PRIVATE PkgConfig::BROTLI)

# orlu_asset_table(<out-var> <function> <folder> [DEPENDS <files...>] [NO_GLOB])
# Sets <out-var> to the generated source defining `const AssetTable& orlu::config::<function>()`.
# The folder's files are dependencies unless NO_GLOB (for a folder another rule produces,
# named through DEPENDS). The source is rewritten only when its text changes.
function(orlu_asset_table out_var function folder)
  cmake_parse_arguments(A "NO_GLOB" "" "DEPENDS" ${ARGN})
  set(files)
  if(NOT A_NO_GLOB)
    file(GLOB_RECURSE files CONFIGURE_DEPENDS ${folder}/*)
  endif()
  set(out ${CMAKE_BINARY_DIR}/generated/assets_${function}.cpp)
  set(stamp ${CMAKE_BINARY_DIR}/generated/assets_${function}.stamp)
  add_custom_command(OUTPUT ${stamp}
    BYPRODUCTS ${out}
    COMMAND orlu_asset_gen --input ${folder} --output ${out} --function ${function}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS orlu_asset_gen ${files} ${A_DEPENDS}
    COMMENT "Embedding ${folder} as ${function}"
    VERBATIM)
  add_custom_target(assets_${function} DEPENDS ${stamp})
  set(${out_var} ${out} PARENT_SCOPE)
endfunction()
