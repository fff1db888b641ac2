namespace db { int placeholder() { return 0; } }
