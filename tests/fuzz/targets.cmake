# Every libFuzzer target of the project, one call each:
#   vantorel_fuzz_target(<name> SOURCES <project files...> LIBS <fuzz libraries...> [RUNS <n>])
# The entry point is tests/fuzz/<name>.cpp and the seed corpus corpus/<name>/.
# Libraries: fuzz_runtime (platform/runtime).

vantorel_fuzz_target(fuzz_command_line LIBS fuzz_runtime)

# The simulated Windows network's model file and the SID forms.
vantorel_fuzz_target(fuzz_winhost_model SOURCES platform/winapi/model_parse.cpp)
vantorel_fuzz_target(fuzz_sid_text SOURCES platform/winapi/sid_text.cpp)
vantorel_fuzz_target(fuzz_sid_binary SOURCES platform/winapi/sid_text.cpp)

# Performance data: the /proc texts and the data block.
vantorel_fuzz_target(fuzz_proc_parsers SOURCES platform/winapi/proc_parse.cpp)
vantorel_fuzz_target(fuzz_perf_block SOURCES platform/winapi/perf_block.cpp platform/winapi/wide_text.cpp platform/winapi/model_parse.cpp)
