// Linked into every benchmark program: leaks inside system libraries (font configuration, Qt's
// own caches) that the program cannot free, the same list as the tests'. LeakSanitizer asks for
// it itself in a sanitized build; elsewhere nothing calls it.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig\n"
         "leak:libQt6\n"
         "leak:libglib\n"
         "leak:libdbus\n"
         "leak:libX11\n"
         "leak:libxcb\n";
}
