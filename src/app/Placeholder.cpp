// Returns 0 on every call and does nothing else.
int kestaGuiPlaceholder() { return 0; }
