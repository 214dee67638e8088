# Every libFuzzer target of the project, one call each:
#   vantorel_fuzz_target(<name> SOURCES <project files...> LIBS <fuzz libraries...> [RUNS <n>])
# The entry point is tests/fuzz/<name>.cpp and the seed corpus corpus/<name>/.
# Libraries: fuzz_runtime (platform/runtime).

vantorel_fuzz_target(fuzz_command_line LIBS fuzz_runtime)
vantorel_fuzz_target(fuzz_markup_html
  SOURCES mail/html_body_rewriter.cpp mail/markup_parser.cpp mail/markup_dom_tree.cpp
          net/text_helpers.cpp)
vantorel_fuzz_target(fuzz_markup_xml
  SOURCES mail/markup_parser.cpp mail/markup_dom_tree.cpp net/text_helpers.cpp)
