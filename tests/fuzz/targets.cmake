# Every libFuzzer target of the project, one call each:
#   vantorel_fuzz_target(<name> SOURCES <project files...> LIBS <fuzz libraries...> [RUNS <n>])
# The entry point is tests/fuzz/<name>.cpp and the seed corpus corpus/<name>/.
# Libraries: fuzz_runtime (platform/runtime), fuzz_mail (mail/ streams, codecs,
# MIME), fuzz_vcl (the forms layer and its canvas, Qt), fuzz_grid_html
# (the grid's mini-HTML renderer and text helpers) and fuzz_grid (the whole grid).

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
vantorel_fuzz_target(fuzz_grid_ini SOURCES grid/ini_file.cpp LIBS fuzz_runtime)
vantorel_fuzz_target(fuzz_registry_hive SOURCES platform/registry/hive.cpp LIBS fuzz_runtime)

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

# The simulated Windows network's model file and the SID forms.
vantorel_fuzz_target(fuzz_winhost_model SOURCES platform/winapi/model_parse.cpp)
vantorel_fuzz_target(fuzz_sid_text SOURCES platform/winapi/sid_text.cpp)
vantorel_fuzz_target(fuzz_sid_binary SOURCES platform/winapi/sid_text.cpp)
vantorel_fuzz_target(fuzz_http_response SOURCES net/http_response.cpp net/text_helpers.cpp
  LIBS fuzz_runtime)
vantorel_fuzz_target(fuzz_proxy_reply
  SOURCES net/firewall_negotiator.cpp net/grow_text.cpp net/text_helpers.cpp net/winsock_errors.cpp)
vantorel_fuzz_target(fuzz_ftp_reply SOURCES net/ftp_replies.cpp)
vantorel_fuzz_target(fuzz_ftp_listing SOURCES net/ftp_replies.cpp)
vantorel_fuzz_target(fuzz_smtp_text SOURCES mail/smtp_text.cpp LIBS fuzz_mail)
vantorel_fuzz_target(fuzz_grid_match SOURCES grid/smart_util.cpp LIBS fuzz_runtime)
vantorel_fuzz_target(fuzz_mini_html LIBS fuzz_grid_html RUNS 3000)
vantorel_fuzz_target(fuzz_rich_text SOURCES grid/rich_text.cpp RUNS 5000)
vantorel_fuzz_target(fuzz_grid_paste LIBS fuzz_grid RUNS 2000)
# GridView's tab-separated files and dump cells.
vantorel_fuzz_target(fuzz_grid_view_tsv SOURCES apps/grid_view/grid_text.cpp)
# Event log records and stores.
vantorel_fuzz_target(fuzz_evt_record SOURCES platform/winapi/event_log_format.cpp platform/winapi/wide_text.cpp)
vantorel_fuzz_target(fuzz_evt_store SOURCES platform/winapi/event_log_format.cpp platform/winapi/wide_text.cpp)

# The mount table behind this computer's disk figures.
vantorel_fuzz_target(fuzz_mountinfo SOURCES platform/winapi/mountinfo.cpp)

# Performance data: the /proc texts and the data block.
vantorel_fuzz_target(fuzz_proc_parsers SOURCES platform/winapi/proc_parse.cpp)
# Who holds a lock that keeps a writer waiting.
vantorel_fuzz_target(fuzz_proc_locks LIBS fuzz_runtime)
vantorel_fuzz_target(fuzz_perf_block SOURCES platform/winapi/perf_block.cpp platform/winapi/wide_text.cpp platform/winapi/model_parse.cpp)
vantorel_fuzz_target(fuzz_request_info SOURCES platform/http/request_info.cpp platform/vcl/core/string_list.cpp
          platform/vcl/core/object.cpp platform/vcl/core/type_info.cpp LIBS fuzz_runtime)

# Security descriptors and ACLs in the platform's binary layout.
vantorel_fuzz_target(fuzz_security_descriptor SOURCES platform/winapi/security_descriptor.cpp platform/winapi/sid_api.cpp platform/winapi/sid_text.cpp platform/winapi/last_error.cpp platform/winapi/wide_text.cpp)
# Message texts with insertion strings, and wave headers.
vantorel_fuzz_target(fuzz_format_message SOURCES platform/winapi/message_text.cpp)
vantorel_fuzz_target(fuzz_wave_header SOURCES platform/winapi/wave_header.cpp)
# A console command's output cut into lines, read by read.
vantorel_fuzz_target(fuzz_console_lines SOURCES winadmin/console_lines.cpp)
# Notification texts: alert tokens, recipient lists, lines.
vantorel_fuzz_target(fuzz_notification_text SOURCES engine/text_templates.cpp engine/actions/recipient_list.cpp LIBS fuzz_runtime)
# Picture bytes from files a cell names: the GIF frame scan and the loader.
vantorel_fuzz_target(fuzz_gif_frames
  SOURCES grid/gif_frames.cpp grid/picture_container.cpp kits/thumbnail_picture.cpp
  LIBS fuzz_vcl RUNS 3000)
# Stored notification rows through the notification manager's mapping.
vantorel_fuzz_target(fuzz_notification_rows SOURCES console/notification_rows.cpp engine/actions/recipient_list.cpp)
# Delimited files a grid loads (handed or dropped to it).
vantorel_fuzz_target(fuzz_grid_csv
  SOURCES grid/csv_reader.cpp grid/smart_util.cpp LIBS fuzz_runtime)
# The text/uri-list of a drop onto a grid.
vantorel_fuzz_target(fuzz_grid_uri_list SOURCES grid/uri_list.cpp LIBS fuzz_runtime)

# The items manager's log view: a file's bytes split into the lines shown.
vantorel_fuzz_target(fuzz_log_view SOURCES console/log_view.cpp LIBS fuzz_runtime)
# The URL tab's page preview: the Text view's lines of a fetched page, and
# the part of it the browser is given.
vantorel_fuzz_target(fuzz_page_preview
  SOURCES console/page_text_view.cpp console/log_view.cpp platform/vcl/web/layout_budget.cpp
  LIBS fuzz_runtime)
