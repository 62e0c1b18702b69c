// Test programs link the game libraries' code without the allocator
// override: this probe answers for it, as memoverride.cpp does in a library.
int MemOverrideLinked();
int MemOverrideLinked()
{
	return 1;
}
