# Every libFuzzer target of the project, one call each:
#   vantorel_fuzz_target(<name> SOURCES <project files...> LIBS <fuzz libraries...> [RUNS <n>])
# The entry point is tests/fuzz/<name>.cpp and the seed corpus corpus/<name>/.
# Libraries: fuzz_runtime (platform/runtime), fuzz_mail (mail/ streams, codecs,
# MIME).

vantorel_fuzz_target(fuzz_command_line LIBS fuzz_runtime)
vantorel_fuzz_target(fuzz_ber SOURCES net/ber.cpp)
vantorel_fuzz_target(fuzz_snmp_message SOURCES net/ber.cpp net/snmp_message.cpp)
vantorel_fuzz_target(fuzz_icmp_message SOURCES net/icmp_message.cpp)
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
vantorel_fuzz_target(fuzz_registry_hive SOURCES platform/registry/hive.cpp LIBS fuzz_runtime)
vantorel_fuzz_target(fuzz_http_response SOURCES net/http_response.cpp net/text_helpers.cpp)
vantorel_fuzz_target(fuzz_proxy_reply
  SOURCES net/firewall_negotiator.cpp net/grow_text.cpp net/text_helpers.cpp net/winsock_errors.cpp)
vantorel_fuzz_target(fuzz_ftp_reply SOURCES net/ftp_replies.cpp)
vantorel_fuzz_target(fuzz_ftp_listing SOURCES net/ftp_replies.cpp)
