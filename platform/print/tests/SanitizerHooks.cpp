// fontconfig keeps blocks from parsing its configuration files without a pointer to them for the life
// of the process; that is the library's, not a leak of ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
