# The game pictures, by an absolute path: with a compiler cache that rewrites paths relative
# to the build folder, __FILE__ no longer leads to them from where the tests run.
target_compile_definitions(test_screen_reading PRIVATE ORLU_SCREEN_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/screen_reading/data")
