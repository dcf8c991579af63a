# The wire's one description, which the contract test holds the dispatcher to.
target_compile_definitions(test_app PRIVATE ORLU_WIRE_JSON="${CMAKE_SOURCE_DIR}/web/shared/wire.json")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/shared/wire.json)
