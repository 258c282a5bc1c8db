// A tiny shared library for the module tests; NP_ANSWER tells two builds apart.
extern "C" __attribute__((visibility("default"))) int NpModuleAnswer() {
    return NP_ANSWER;
}
