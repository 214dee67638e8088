# Every libFuzzer target of the project, one call each:
#   vantorel_fuzz_target(<name> SOURCES <project files...> LIBS <fuzz libraries...> [RUNS <n>])
# The entry point is tests/fuzz/<name>.cpp and the seed corpus corpus/<name>/.
# Libraries: fuzz_runtime (platform/runtime).

vantorel_fuzz_target(fuzz_command_line LIBS fuzz_runtime)

# The simulated Windows network's model file and the SID forms.
vantorel_fuzz_target(fuzz_winhost_model SOURCES platform/winapi/model_parse.cpp)
vantorel_fuzz_target(fuzz_sid_text SOURCES platform/winapi/sid_text.cpp)
vantorel_fuzz_target(fuzz_sid_binary SOURCES platform/winapi/sid_text.cpp)

# The mount table behind this computer's disk figures.
vantorel_fuzz_target(fuzz_mountinfo SOURCES platform/winapi/mountinfo.cpp)
