// Defaults of AddressSanitizer for the test program (ignored in other builds).
//
// The leak check at exit scans each thread's dynamic thread-local blocks, which
// it learns of by intercepting __tls_get_addr. With the graphics libraries the
// simulated device loads, the list it keeps can hold a range that is not
// mapped, and the check then dies before it reports anything. Without the
// interception those blocks are still found: glibc allocates them on the heap
// and keeps them in the thread's vector, which the check reaches through the
// thread's static TLS.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}
