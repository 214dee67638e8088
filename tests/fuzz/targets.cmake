# Every libFuzzer target of the project, one call each:
#   vantorel_fuzz_target(<name> SOURCES <project files...> LIBS <fuzz libraries...> [RUNS <n>])
# The entry point is tests/fuzz/<name>.cpp and the seed corpus corpus/<name>/.
# Libraries: fuzz_runtime (platform/runtime), fuzz_mail (mail/ streams, codecs,
# MIME), fuzz_vcl (the forms layer and its canvas, Qt) and fuzz_grid_html
# (the grid's mini-HTML renderer and text helpers).

vantorel_fuzz_target(fuzz_command_line LIBS fuzz_runtime)
vantorel_fuzz_target(fuzz_line_buffer SOURCES net/line_buffer.cpp net/text_helpers.cpp)
vantorel_fuzz_target(fuzz_decode_base64 LIBS fuzz_mail)
vantorel_fuzz_target(fuzz_decode_quoted_printable LIBS fuzz_mail)
vantorel_fuzz_target(fuzz_decode_url LIBS fuzz_mail)
vantorel_fuzz_target(fuzz_uudecode LIBS fuzz_mail RUNS 5000)
vantorel_fuzz_target(fuzz_mime_decode LIBS fuzz_mail RUNS 5000)
vantorel_fuzz_target(fuzz_markup_html
  SOURCES mail/html_body_rewriter.cpp mail/markup_parser.cpp mail/markup_dom_tree.cpp
          net/text_helpers.cpp)
vantorel_fuzz_target(fuzz_markup_xml
  SOURCES mail/markup_parser.cpp mail/markup_dom_tree.cpp net/text_helpers.cpp)
vantorel_fuzz_target(fuzz_grid_ini SOURCES grid/ini_file.cpp LIBS fuzz_runtime)
vantorel_fuzz_target(fuzz_grid_match SOURCES grid/smart_util.cpp LIBS fuzz_runtime)
vantorel_fuzz_target(fuzz_mini_html LIBS fuzz_grid_html RUNS 3000)
