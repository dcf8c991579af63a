# Calls libcurl itself, beside the client.
target_link_libraries(test_${name} PRIVATE CURL::libcurl)
