# The shell tests load their own small pages, embedded the same way as the program's.
orlu_asset_table(ORLU_SHELL_TEST_PAGES shell_test_pages ${CMAKE_CURRENT_SOURCE_DIR}/shell_x11/pages)
target_sources(test_shell_x11 PRIVATE ${ORLU_SHELL_TEST_PAGES})
add_dependencies(test_shell_x11 assets_shell_test_pages)
target_compile_definitions(test_shell_x11 PRIVATE ORLU_DEFAULT_ARTIFACT_DIR="${CMAKE_BINARY_DIR}")
