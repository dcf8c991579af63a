# Asset tables for the tests: a small fixture folder (identical files, binary bytes, an empty
# file, letter case), a generated folder of many paths for the perfect hash, and the
# program's own table.
set(ORLU_MANY_DIR ${CMAKE_CURRENT_BINARY_DIR}/config_many_assets)
foreach(i RANGE 1 240)
  math(EXPR group "${i} % 7")
  set(f ${ORLU_MANY_DIR}/g${group}/file-${i}.txt)
  if(NOT EXISTS ${f})
    file(WRITE ${f} "content of file ${i}\n")
  endif()
endforeach()
orlu_asset_table(ORLU_FIXTURE_ASSETS fixture_assets ${CMAKE_CURRENT_SOURCE_DIR}/config/fixture)
orlu_asset_table(ORLU_MANY_ASSETS many_assets ${ORLU_MANY_DIR})
target_sources(test_config PRIVATE ${ORLU_FIXTURE_ASSETS} ${ORLU_MANY_ASSETS})
add_dependencies(test_config assets_fixture_assets assets_many_assets)
target_link_libraries(test_config PRIVATE orlu_assets)
get_target_property(ORLU_EMBEDDED_DIR orlu_assets ORLU_ASSET_DIR)
target_compile_definitions(test_config PRIVATE
  ORLU_FIXTURE_DIR="${CMAKE_CURRENT_SOURCE_DIR}/config/fixture"
  ORLU_MANY_DIR="${ORLU_MANY_DIR}"
  ORLU_EMBEDDED_DIR="${ORLU_EMBEDDED_DIR}")
