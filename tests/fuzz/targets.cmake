# Every libFuzzer target of the project, one call each:
#   vantorel_fuzz_target(<name> SOURCES <project files...> LIBS <fuzz libraries...> [RUNS <n>])
# The entry point is tests/fuzz/<name>.cpp and the seed corpus corpus/<name>/.
# Libraries: fuzz_runtime (platform/runtime).

vantorel_fuzz_target(fuzz_command_line LIBS fuzz_runtime)
vantorel_fuzz_target(fuzz_ber SOURCES net/ber.cpp)
vantorel_fuzz_target(fuzz_snmp_message SOURCES net/ber.cpp net/snmp_message.cpp)
vantorel_fuzz_target(fuzz_icmp_message SOURCES net/icmp_message.cpp)
vantorel_fuzz_target(fuzz_line_buffer SOURCES net/line_buffer.cpp net/text_helpers.cpp)
