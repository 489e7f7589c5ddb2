// A shared library for the dynamic-library tests to load.
extern "C" int rv_test_plugin_answer() { return 42; }
