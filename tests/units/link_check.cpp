// The program each unit of the game is linked into, whole, beside the units below it:
// it links only while the unit calls nothing of a unit above it. It is never run.
int main() { return 0; }
