#include "Files/Networking/Reliable_Update.h"

// Stands for the acknowledgements and resends of reliable datagrams; none are sent yet.
void Reliable_Update() { }
