// Replaced by the phone library.
namespace gsm { int placeholder() { return 0; } }
