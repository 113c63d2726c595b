// GLib and GIO synchronise through their own futex-based locks and slice
// allocator, which ThreadSanitizer cannot see in the uninstrumented Debian
// libraries; what it reports from inside them is noise. Our own code stays
// checked.
extern "C" const char* __tsan_default_suppressions() {
  return "called_from_lib:libglib-2.0.so.0\n"
         "called_from_lib:libgobject-2.0.so.0\n"
         "called_from_lib:libgio-2.0.so.0\n"
         "called_from_lib:libgcab-1.0.so.0\n";
}
