# Every libFuzzer target of the project, one call each:
#   vantorel_fuzz_target(<name> SOURCES <project files...> LIBS <fuzz libraries...> [RUNS <n>])
# The entry point is tests/fuzz/<name>.cpp and the seed corpus corpus/<name>/.
# Libraries: fuzz_runtime (platform/runtime).

vantorel_fuzz_target(fuzz_command_line LIBS fuzz_runtime)

# The web console's request heads as the HTTP layer's stream reads them.
# cpp-httplib's Stream is its base class: the library and the flags its
# types' layout depends on come with it.
vantorel_fuzz_target(fuzz_http_head
  SOURCES platform/http/connection_stream.cpp platform/http/response_info.cpp
          platform/http/mime_table.cpp
  LIBS fuzz_runtime cpp-httplib ssl crypto)
if(TARGET fuzz_http_head)  # the clang build; the project's build only runs it
  target_compile_definitions(fuzz_http_head PRIVATE CPPHTTPLIB_OPENSSL_SUPPORT
                             CPPHTTPLIB_ZLIB_SUPPORT CPPHTTPLIB_BROTLI_SUPPORT)
endif()
