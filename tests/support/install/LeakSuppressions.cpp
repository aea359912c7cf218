// Compiled into every test and benchmark program: leaks inside system libraries (font
// configuration, Qt's own caches) that the program cannot free. LeakSanitizer asks for this list
// itself in a sanitized build, so a program run by hand needs no options; elsewhere nothing
// calls it.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig\n"
         "leak:libQt6\n"
         "leak:libglib\n"
         "leak:libdbus\n"
         "leak:libX11\n"
         "leak:libxcb\n";
}
