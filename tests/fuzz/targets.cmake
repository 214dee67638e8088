# Every libFuzzer target of the project, one call each:
#   vantorel_fuzz_target(<name> SOURCES <project files...> LIBS <fuzz libraries...> [RUNS <n>])
# The entry point is tests/fuzz/<name>.cpp and the seed corpus corpus/<name>/.
# Libraries: fuzz_runtime (platform/runtime).

vantorel_fuzz_target(fuzz_command_line LIBS fuzz_runtime)
vantorel_fuzz_target(fuzz_registry_hive SOURCES platform/registry/hive.cpp LIBS fuzz_runtime)
